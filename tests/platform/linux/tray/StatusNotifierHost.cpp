/*
 * Plays the desktop's half of the tray protocol. The constructor puts the watcher on its own
 * thread and publishes it on a separate bus connection; call then sends requests to an item while
 * the calling thread keeps processing events, and itemProperties builds on it.
 */
#include "tests/platform/linux/tray/StatusNotifierHost.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <chrono>

#include "tests/support/QtEventWait.h"

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString connectionName = QStringLiteral("status-notifier-host");

}  // namespace

StatusNotifierHost::StatusNotifierHost(const QString& busAddress)
    : watcher(std::make_unique<StatusNotifierWatcher>()),
      connection(QDBusConnection::connectToBus(busAddress, connectionName)) {
    thread.start();
    // Moved before it is registered, so incoming messages are handled on the other thread from the
    // first one on.
    watcher->moveToThread(&thread);
    // The service name is claimed last, so whoever sees the name finds the object already in
    // place.
    watching = connection.isConnected() &&
               connection.registerVirtualObject(watcherPath, watcher.get(), QDBusConnection::SingleNode) &&
               connection.registerService(watcherService);
}

StatusNotifierHost::~StatusNotifierHost() {
    connection.unregisterService(watcherService);
    connection.unregisterObject(watcherPath);
    QDBusConnection::disconnectFromBus(connectionName);
    thread.quit();
    thread.wait();
}

QDBusMessage StatusNotifierHost::call(const QDBusMessage& message) {
    // Asynchronous because the item lives on the calling thread: a blocking call would keep it
    // from answering.
    QDBusPendingCall pending = connection.asyncCall(message);
    if (!runEventsUntil([&] { return pending.isFinished(); }, std::chrono::seconds(5))) {
        return message.createErrorReply(QDBusError::Timeout, "no answer");
    }
    return pending.reply();
}

QVariantMap StatusNotifierHost::itemProperties(const QString& service) {
    QDBusMessage getAll = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                         "org.freedesktop.DBus.Properties", "GetAll");
    getAll << QStringLiteral("org.kde.StatusNotifierItem");
    QDBusMessage reply = call(getAll);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return qdbus_cast<QVariantMap>(reply.arguments().first());
}
