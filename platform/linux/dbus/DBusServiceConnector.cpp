/*
 * Makes each service connection with make_shared, since its enable_shared_from_this base needs a
 * shared owner.
 */
#include "platform/linux/dbus/DBusServiceConnector.h"

#include "platform/linux/dbus/DBusServiceConnection.h"

std::shared_ptr<ServiceConnection> DBusServiceConnector::connect(const std::string& serviceName) {
    return std::make_shared<DBusServiceConnection>(serviceName);
}
