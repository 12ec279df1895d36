/*
 * Turns each request into an asynchronous D-Bus method call and its reply into a typed value. The
 * three requests share one path: the connection sends the call, and the closure built by answer
 * checks the reply's type before handing on the value. A failed call or a reply of another type
 * goes to the error handler instead.
 */
#include "platform/linux/service/DBusProcessMonitorProxy.h"

#include <optional>
#include <string>
#include <string_view>
#include <systemd/sd-bus.h>

#include "interface/ProcessMonitorNames.h"
#include "platform/linux/service/DBusServiceConnection.h"

namespace {

// The one value of a reply, when the reply is a single value of the given D-Bus type.
template <typename T, typename Wire>
std::optional<T> singleValue(sd_bus_message* reply, const char* type) {
    const char* signature = sd_bus_message_get_signature(reply, 1);
    Wire value{};
    // The whole signature must match, so "dd" is refused where "d" is expected. Only the first
    // character of type reaches the read, so type must be a single basic type.
    if (!signature || std::string_view(signature) != type ||
        sd_bus_message_read_basic(reply, *type, &value) <= 0) {
        return std::nullopt;
    }
    return static_cast<T>(value);
}

template <typename T, typename Wire, typename Reply>
DBusServiceConnection::Done answer(const char* type, Reply reply,
                                   ProcessMonitorConnection::ErrorHandler onError) {
    // Holds its own copies of both handlers and nothing of the proxy, so a reply may arrive after
    // the proxy is gone. type is kept as a bare pointer and must outlive the call, as string
    // literals do.
    return [type, reply = std::move(reply), onError = std::move(onError)](sd_bus_message* message,
                                                                          const std::string& error) {
        if (!message) {
            if (onError) {
                onError(error);
            }
        } else if (auto value = singleValue<T, Wire>(message, type)) {
            if (reply) {
                reply(*value);
            }
        } else if (onError) {
            const char* signature = sd_bus_message_get_signature(message, 1);
            onError(
                std::string("org.freedesktop.DBus.Error.InvalidSignature: Unexpected reply signature \"") +
                (signature ? signature : "") + "\"");
        }
    };
}

}  // namespace

DBusProcessMonitorProxy::DBusProcessMonitorProxy(std::shared_ptr<DBusServiceConnection> connection,
                                                 ProcessMonitorConnection::ErrorHandler onError)
    : connection(std::move(connection)), onError(std::move(onError)) {}

void DBusProcessMonitorProxy::getClaudeCPUUsage(CPUUsageReply reply) {
    connection->call(ProcessMonitorNames::getClaudeCPUUsage,
                     answer<double, double>("d", std::move(reply), onError));
}

void DBusProcessMonitorProxy::getAgentsCPUUsage(const std::vector<std::string>& patterns,
                                                CPUUsageReply reply) {
    connection->call(ProcessMonitorNames::getAgentsCPUUsage, patterns,
                     answer<double, double>("d", std::move(reply), onError));
}

void DBusProcessMonitorProxy::isClaudeRunning(RunningReply reply) {
    // sd-bus writes a "b" value as an int, so reading straight into a bool would overrun it.
    connection->call(ProcessMonitorNames::isClaudeRunning, answer<bool, int>("b", std::move(reply), onError));
}
