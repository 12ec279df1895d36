/*
 * Keeps a connection to a named service by going round through setupConnection: an invalidation
 * empties the field, then schedules the next attempt on the main loop. The field is swapped under
 * a mutex, and callers of connection() get a shared pointer of their own, so a connection in use
 * survives its removal from the field.
 */
#include "RepBreak/detection/ProcessMonitorClient.h"

#include "base/WeakCallback.h"

std::shared_ptr<ProcessMonitorClient> ProcessMonitorClient::create(Ports ports, std::string serviceName) {
    std::shared_ptr<ProcessMonitorClient> client(new ProcessMonitorClient(ports, std::move(serviceName)));
    // weak_from_this() yields nothing until a shared_ptr owns the object, so the set-up cannot
    // move into the constructor.
    client->setupConnection();
    return client;
}

ProcessMonitorClient::ProcessMonitorClient(Ports ports, std::string serviceName)
    : ports(ports), name(std::move(serviceName)) {}

void ProcessMonitorClient::setupConnection() {
    auto newConnection = ports.connector.connect(name);
    exchangeConnection(newConnection);
    if (!newConnection) {
        return;
    }
    std::weak_ptr<ProcessMonitorClient> weakSelf = weak_from_this();
    MainLoop& loop = ports.mainLoop;
    Console& console = ports.console;
    newConnection->setInvalidationHandler([weakSelf, &loop, &console] {
        console.print("\u26A0\uFE0F [XPC] Connection invalidated, reconnecting...");
        std::shared_ptr<ProcessMonitorConnection> dropped;
        if (auto self = weakSelf.lock()) {
            dropped = self->exchangeConnection(nullptr);
        }
        // The dropped connection is released on the main thread, not inside its own handler. Only post()
        // may be called from this thread, so the one-second delay starts there too.
        loop.post([weakSelf, &loop, dropped = std::move(dropped)] {
            loop.postAfter(Seconds(1.0), whileAlive(weakSelf, &ProcessMonitorClient::setupConnection));
        });
    });
    newConnection->setInterruptionHandler(
        [&console] { console.print("\u26A0\uFE0F [XPC] Connection interrupted"); });
    // Resumed last, so that an early event finds both handlers installed.
    newConnection->resume();
}

std::shared_ptr<ProcessMonitorConnection> ProcessMonitorClient::connection() const {
    std::lock_guard lock(connectionMutex);
    return connectionField;
}

std::shared_ptr<ProcessMonitorConnection> ProcessMonitorClient::exchangeConnection(
    std::shared_ptr<ProcessMonitorConnection> newConnection) {
    std::lock_guard lock(connectionMutex);
    // The parameter now holds the old connection; returning it lets the caller release it after
    // the mutex is unlocked.
    std::swap(connectionField, newConnection);
    return newConnection;
}
