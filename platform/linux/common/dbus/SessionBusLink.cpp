#include "platform/linux/common/dbus/SessionBusLink.h"

#include "platform/linux/common/dbus/SessionBusAddress.h"

SessionBusLink::SessionBusLink(QString name, QString address)
    : baseName(std::move(name)), address(std::move(address)), bus(QString()) {
    connect();
}

SessionBusLink::~SessionBusLink() {
    QDBusConnection::disconnectFromBus(currentName);
}

QDBusConnection SessionBusLink::connection() {
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(currentName);
        connect();
    }
    return bus;
}

void SessionBusLink::connect() {
    // A name QtDBus has seen may still be held by queued work; each connection gets one of its own.
    currentName = baseName + QStringLiteral("-") + QString::number(++connections);
    QString target =
        address.isEmpty() ? SessionBusAddress::current() : SessionBusAddress::withoutServerGuid(address);
    bus = target.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, currentName)
                           : QDBusConnection::connectToBus(target, currentName);
}
