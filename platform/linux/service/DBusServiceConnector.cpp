#include "platform/linux/service/DBusServiceConnector.h"

#include "platform/linux/service/DBusServiceConnection.h"

std::shared_ptr<ProcessMonitorConnection> DBusServiceConnector::connect(const std::string& serviceName) {
    return std::make_shared<DBusServiceConnection>(serviceName);
}
