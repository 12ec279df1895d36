#include "platform/linux/dbus/DBusServiceConnection.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QTimer>

#include "interface/ProcessMonitorNames.h"
#include "platform/WeakCallback.h"
#include "platform/linux/dbus/DBusProcessMonitorProxy.h"
#include "platform/linux/dbus/DBusSignalRelay.h"
#include "platform/linux/dbus/SessionBusAddress.h"

namespace {

// A private connection to the session bus as it is now, never one libdbus cached for the process.
QDBusConnection connectToSessionBus(const QString& name) {
    QString address = SessionBusAddress::current();
    if (address.isEmpty()) {
        // No address given: libdbus's own default ($XDG_RUNTIME_DIR/bus, else autolaunch).
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
    return QDBusConnection::connectToBus(address, name);
}

}  // namespace

DBusServiceConnection::DBusServiceConnection(QString serviceName, const QString& connectionName)
    : serviceName(std::move(serviceName)),
      connectionName(connectionName),
      bus(connectToSessionBus(connectionName)) {}

DBusServiceConnection::~DBusServiceConnection() {
    ownerWatcher.reset();
    disconnectedRelay.reset();
    QDBusConnection::disconnectFromBus(connectionName);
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
    std::weak_ptr<DBusServiceConnection> weakSelf = weak_from_this();
    disconnectedRelay =
        std::make_unique<DBusSignalRelay>(whileAlive(weakSelf, &DBusServiceConnection::invalidate));
    if (!bus.isConnected()) {
        // No session bus at all: as lost as a bus that went away, reported from the loop, not from here.
        QTimer::singleShot(0, disconnectedRelay.get(), &DBusSignalRelay::relay);
        return;
    }
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                disconnectedRelay.get(), SLOT(relay()));

    ownerWatcher =
        std::make_unique<QDBusServiceWatcher>(serviceName, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(
        ownerWatcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, ownerWatcher.get(),
        whileAlive(weakSelf, [](DBusServiceConnection& self, const QString&, const QString& oldOwner,
                                const QString& newOwner) {
            if (!self.invalidated && !oldOwner.isEmpty() && newOwner.isEmpty() && self.interruptionHandler) {
                self.interruptionHandler();
            }
        }));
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
    // QtDBus keeps a connection by its name until told to drop it; a dead one must not linger, and
    // every later call on this object fails at once on the unconnected handle left behind.
    QDBusConnection::disconnectFromBus(connectionName);
    bus = QDBusConnection(connectionName);
    becomeInvalid();
}

void DBusServiceConnection::call(const QString& method, std::function<void(const QDBusMessage& reply)> done) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(serviceName, QString::fromLatin1(ProcessMonitorNames::objectPath),
                                       QString::fromLatin1(ProcessMonitorNames::interfaceName), method);
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(message, static_cast<int>(callTimeout.count())));
    // The lambda holds the connection, so it lives until every call it sent has its answer.
    auto finish = [self = shared_from_this(), done = std::move(done)](QDBusPendingCallWatcher* finished) {
        QDBusMessage reply = finished->reply();
        finished->deleteLater();
        done(reply);
    };
    if (watcher->isFinished()) {
        // A call that failed at once (no bus) never emits finished(); answer it from the loop instead.
        QTimer::singleShot(0, watcher, [watcher, finish = std::move(finish)] { finish(watcher); });
    } else {
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, std::move(finish));
    }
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
