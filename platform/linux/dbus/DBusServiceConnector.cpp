#include "platform/linux/dbus/DBusServiceConnector.h"

#include "platform/linux/dbus/DBusServiceConnection.h"

std::shared_ptr<ServiceConnection> DBusServiceConnector::connect(const std::string& serviceName) {
    ++connectionsMade;
    return std::make_shared<DBusServiceConnection>(
        QString::fromStdString(serviceName), QStringLiteral("repbreak-service-%1").arg(connectionsMade));
}
