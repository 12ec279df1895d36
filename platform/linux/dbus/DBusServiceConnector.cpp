#include "platform/linux/dbus/DBusServiceConnector.h"

#include <QUuid>

#include "platform/linux/dbus/DBusServiceConnection.h"

std::shared_ptr<ServiceConnection> DBusServiceConnector::connect(const std::string& serviceName) {
    // QtDBus hands back an existing connection of the same name, so every one gets a name of its own.
    return std::make_shared<DBusServiceConnection>(
        QString::fromStdString(serviceName),
        QStringLiteral("repbreak-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
}
