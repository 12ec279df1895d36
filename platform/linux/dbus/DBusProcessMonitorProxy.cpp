/*
 * Asks the monitor service its two questions over D-Bus and turns the raw replies into typed
 * values. Each method passes the shared connection a method name and a lambda, and answer later
 * routes the message to the reply or the error handler. The lambdas hold copies of the handlers
 * and not the proxy, so an answer may arrive after the proxy is gone.
 */
#include "platform/linux/dbus/DBusProcessMonitorProxy.h"

#include <QDBusError>
#include <QMetaType>

#include "interface/ProcessMonitorNames.h"
#include "platform/linux/dbus/DBusServiceConnection.h"

namespace {

std::string describe(const QDBusMessage& error) {
    return (error.errorName() + QStringLiteral(": ") + error.errorMessage()).toStdString();
}

// The one value of a reply, when the reply is a single value of the given type.
template <typename T>
std::optional<T> singleValue(const QDBusMessage& reply, QMetaType::Type type) {
    // The type must match exactly, because value<T>() would otherwise convert: an integer 1 would
    // pass for true, or a string for a number.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().front().metaType().id() != type) {
        return std::nullopt;
    }
    return reply.arguments().front().value<T>();
}

// At most one handler runs for a message: onError for an error message, reply for a single value
// of the right type, and onError again, with the signature received, for any other reply. An empty
// handler is skipped.
template <typename T, typename Reply>
void answer(const QDBusMessage& message, QMetaType::Type type, const Reply& reply,
            const ServiceConnection::ErrorHandler& onError) {
    if (message.type() == QDBusMessage::ErrorMessage) {
        if (onError) {
            onError(describe(message));
        }
    } else if (auto value = singleValue<T>(message, type)) {
        if (reply) {
            reply(*value);
        }
    } else if (onError) {
        onError(QDBusError::errorString(QDBusError::InvalidSignature).toStdString() +
                ": Unexpected reply signature \"" + message.signature().toStdString() + "\"");
    }
}

}  // namespace

DBusProcessMonitorProxy::DBusProcessMonitorProxy(std::shared_ptr<DBusServiceConnection> connection,
                                                 ServiceConnection::ErrorHandler onError)
    : connection(std::move(connection)), onError(std::move(onError)) {}

void DBusProcessMonitorProxy::getClaudeCPUUsage(CPUUsageReply reply) {
    connection->call(QString::fromLatin1(ProcessMonitorNames::getClaudeCPUUsage),
                     [reply = std::move(reply), onError = onError](const QDBusMessage& message) {
                         answer<double>(message, QMetaType::Double, reply, onError);
                     });
}

void DBusProcessMonitorProxy::isClaudeRunning(RunningReply reply) {
    connection->call(QString::fromLatin1(ProcessMonitorNames::isClaudeRunning),
                     [reply = std::move(reply), onError = onError](const QDBusMessage& message) {
                         answer<bool>(message, QMetaType::Bool, reply, onError);
                     });
}
