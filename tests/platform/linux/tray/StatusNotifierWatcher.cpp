/*
 * Answers the few watcher messages needed for an item to register: it stores each registered name
 * and reports that a host is present. handleMessage runs on the watcher's thread while the test
 * reads the list from its own, so both go through the same mutex.
 */
#include "tests/platform/linux/tray/StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

QStringList StatusNotifierWatcher::registeredItems() const {
    std::lock_guard lock(guard);
    return items;
}

QString StatusNotifierWatcher::introspect(const QString&) const {
    return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface>
)");
}

bool StatusNotifierWatcher::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() == "org.kde.StatusNotifierWatcher" &&
        message.member() == "RegisterStatusNotifierItem" && !message.arguments().isEmpty()) {
        {
            // The lock covers only the append and is released before the reply, so a sender that
            // has its answer finds its name in the list.
            std::lock_guard lock(guard);
            items << message.arguments().first().toString();
        }
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get" &&
        message.arguments().size() == 2) {
        QString name = message.arguments().at(1).toString();
        QVariant value = name == "IsStatusNotifierHostRegistered"  ? QVariant(true)
                         : name == "ProtocolVersion"               ? QVariant(0)
                         : name == "RegisteredStatusNotifierItems" ? QVariant(registeredItems())
                                                                   : QVariant();
        // An unknown property leaves the value invalid and falls through to false, which tells Qt
        // that the message was not handled here.
        if (value.isValid()) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
    }
    return false;
}
