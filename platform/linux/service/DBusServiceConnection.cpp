#include "platform/linux/service/DBusServiceConnection.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>

#include "base/WeakCallback.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/linux/common/dbus/SessionBusAddress.h"
#include "platform/linux/service/DBusProcessMonitorProxy.h"

namespace {

constexpr const char* disconnectedError = "org.freedesktop.DBus.Error.Disconnected";

// The session bus as the environment names it now; without a name, the user's bus in the runtime folder.
std::string sessionBusAddress() {
    std::string address = SessionBusAddress::current().toStdString();
    if (address.empty()) {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
            address = std::string("unix:path=") + runtime + "/bus";
        }
    }
    return address;
}

// A private connection: never one that sd-bus shares with the rest of the process.
sd_bus* openSessionBus() {
    std::string address = sessionBusAddress();
    sd_bus* bus = nullptr;
    if (address.empty() || sd_bus_new(&bus) < 0) {
        return nullptr;
    }
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

std::string describe(const sd_bus_error* error) {
    return std::string(error->name ? error->name : disconnectedError) + ": " +
           (error->message ? error->message : "");
}

}  // namespace

struct DBusServiceConnection::PendingCall {
    std::shared_ptr<DBusServiceConnection> connection;  // lives until every call it sent has its answer
    Done done;
    bool answered = false;
};

DBusServiceConnection::DBusServiceConnection(std::string serviceName)
    : serviceName(std::move(serviceName)), bus(openSessionBus()), timeout(std::make_unique<QTimer>()) {
    timeout->setSingleShot(true);
    QObject::connect(timeout.get(), &QTimer::timeout, [this] { process(); });
    if (!bus) {
        return;
    }
    int fd = sd_bus_get_fd(bus);
    readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(readable.get(), &QSocketNotifier::activated, [this] { process(); });
    QObject::connect(writable.get(), &QSocketNotifier::activated, [this] { process(); });
    watchBus();
}

DBusServiceConnection::~DBusServiceConnection() {
    close();
}

void DBusServiceConnection::setInvalidationHandler(Handler handler) {
    invalidationHandler = std::move(handler);
}

void DBusServiceConnection::setInterruptionHandler(Handler handler) {
    interruptionHandler = std::move(handler);
}

void DBusServiceConnection::resume() {
    if (resumed) {
        return;
    }
    resumed = true;
    if (!bus) {
        // No session bus at all: as lost as a bus that went away, reported from the loop, not from here.
        QTimer::singleShot(0, timeout.get(),
                           whileAlive(weak_from_this(), &DBusServiceConnection::becomeInvalid));
        return;
    }
    // Only this name's changes: every client that comes and goes on the bus changes a name.
    std::string rule =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
        serviceName + "'";
    sd_bus_add_match_async(bus, &ownerMatch, rule.c_str(), &DBusServiceConnection::onOwnerChanged, nullptr,
                           this);
    watchBus();
}

std::shared_ptr<ProcessMonitorProtocol> DBusServiceConnection::remoteObjectProxyWithErrorHandler(
    ErrorHandler onError) {
    // The interface is fixed at build time, so there is always a proxy; a lost bus shows as call errors.
    return std::make_shared<DBusProcessMonitorProxy>(shared_from_this(), std::move(onError));
}

void DBusServiceConnection::invalidate() {
    if (invalidated) {
        return;
    }
    auto self = shared_from_this();  // the calls dropped here may hold the last other reference
    close();
    becomeInvalid();
}

void DBusServiceConnection::call(const char* method, Done done) {
    call(method, std::nullopt, std::move(done));
}

void DBusServiceConnection::call(const char* method, const std::vector<std::string>& strings, Done done) {
    call(method, std::optional<std::vector<std::string>>(strings), std::move(done));
}

void DBusServiceConnection::call(const char* method, const std::optional<std::vector<std::string>>& strings,
                                 Done done) {
    auto* pending = new PendingCall{shared_from_this(), std::move(done)};
    sd_bus_message* message = nullptr;
    sd_bus_slot* slot = nullptr;
    int result = bus ? sd_bus_message_new_method_call(bus, &message, serviceName.c_str(),
                                                      ProcessMonitorNames::objectPath,
                                                      ProcessMonitorNames::interfaceName, method)
                     : -ENOTCONN;
    if (result >= 0 && strings) {
        std::vector<char*> list;
        for (const std::string& each : *strings) {
            list.push_back(const_cast<char*>(each.c_str()));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        }
        list.push_back(nullptr);
        result = sd_bus_message_append_strv(message, list.data());
    }
    if (result >= 0) {
        auto limit = std::chrono::duration_cast<std::chrono::microseconds>(callTimeout).count();
        result = sd_bus_call_async(bus, &slot, message, &DBusServiceConnection::onReply, pending,
                                   static_cast<std::uint64_t>(limit));
    }
    sd_bus_message_unref(message);
    if (result < 0) {
        // Answered from the loop, as every other answer is.
        onCallDropped(pending);
        return;
    }
    // The bus owns the slot from here; dropping it, with the bus or after the reply, frees the call.
    sd_bus_slot_set_destroy_callback(slot, &DBusServiceConnection::onCallDropped);
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    watchBus();
}

int DBusServiceConnection::onReply(sd_bus_message* reply, void* pending, sd_bus_error*) {
    auto* call = static_cast<PendingCall*>(pending);
    call->answered = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        call->done(nullptr, describe(error));
    } else {
        call->done(reply, {});
    }
    return 0;
}

void DBusServiceConnection::onCallDropped(void* pending) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(pending));
    if (call->answered) {
        return;
    }
    // Closed with the call unanswered, or never sent: one error, from the loop.
    QTimer::singleShot(0, [done = std::move(call->done), connection = std::move(call->connection)] {
        done(nullptr, std::string(disconnectedError) + ": Not connected to D-Bus server");
    });
}

int DBusServiceConnection::onOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* connection = static_cast<DBusServiceConnection*>(self);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) {
        return 0;
    }
    if (!connection->invalidated && *oldOwner != '\0' && *newOwner == '\0' &&
        connection->interruptionHandler) {
        connection->interruptionHandler();
    }
    return 0;
}

void DBusServiceConnection::process() {
    if (!bus) {
        return;
    }
    auto self = shared_from_this();  // a reply or a handler may drop the last other reference
    int result = 0;
    // A handler may invalidate this connection, which closes the bus, between two steps.
    while (bus && (result = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (!bus) {
        return;
    }
    if (result < 0 || !sd_bus_is_open(bus)) {
        // Lost: sd-bus has answered every call in flight with an error by now.
        close();
        becomeInvalid();
        return;
    }
    watchBus();
}

void DBusServiceConnection::watchBus() {
    if (!bus) {
        return;
    }
    int events = sd_bus_get_events(bus);
    writable->setEnabled(events > 0 && (events & POLLOUT) != 0);
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) {
        timeout->stop();
        return;
    }
    // sd-bus's times are CLOCK_MONOTONIC, which is what steady_clock reads here.
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::microseconds(std::max<std::int64_t>(static_cast<std::int64_t>(until) - now, 0)));
    timeout->start(left);
}

void DBusServiceConnection::close() {
    if (!bus) {
        return;
    }
    readable.reset();
    writable.reset();
    timeout->stop();
    ownerMatch = sd_bus_slot_unref(ownerMatch);
    // Frees every call still in flight, each answered with an error from the loop.
    bus = sd_bus_flush_close_unref(bus);
}

void DBusServiceConnection::becomeInvalid() {
    if (invalidated) {
        return;
    }
    invalidated = true;
    // The handler may drop the last outside owner of this object.
    auto self = shared_from_this();
    if (invalidationHandler) {
        invalidationHandler();
    }
}
