#include "platform/linux/instance/ApplicationBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <unistd.h>

#include "platform/linux/common/dbus/SessionBusAddress.h"

namespace {

const QString applicationInterface = "org.freedesktop.Application";
const QString propertiesInterface = "org.freedesktop.DBus.Properties";
const QString snoozeProperty = "SnoozedUntil";
const QString connectionName = "repbreak-application";

QDBusConnection connectSession(const QString& name) {
    QString address = SessionBusAddress::current();
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

//! An action's parameter ("av"): nothing, or the one int32 of the minutes. False for anything else; a
//! string, a boolean or a double is no number of minutes, however it reads.
bool readMinutes(const QVariant& parameter, std::optional<int>& minutes) {
    QVariantList values = qdbus_cast<QVariantList>(parameter);
    minutes.reset();
    if (values.isEmpty()) {
        return true;
    }
    // The entries arrive unwrapped from their variants; a variant inside one is no int32 either.
    if (values.size() != 1 || values.first().typeId() != QMetaType::Int) {
        return false;
    }
    minutes = values.first().toInt();
    return true;
}

}  // namespace

ApplicationBus::ApplicationBus(QString busName)
    : busName(std::move(busName)), bus(connectSession(connectionName)) {}

ApplicationBus::~ApplicationBus() {
    if (registered) {
        bus.unregisterObject(objectPath(busName));
        bus.unregisterService(busName);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

QString ApplicationBus::objectPath(const QString& busName) {
    return "/" + QString(busName).replace('.', '/');
}

ApplicationBus::Claim ApplicationBus::claim(ActionHandler handler, SnoozeQuery snoozeEnd) {
    if (!bus.isConnected()) {
        return Claim::noBus;
    }
    onAction = std::move(handler);
    snoozeQuery = std::move(snoozeEnd);
    auto reply = bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        return Claim::noBus;
    }
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        return Claim::taken;
    }
    registered = bus.registerVirtualObject(objectPath(busName), this);
    return Claim::owned;
}

ApplicationBus::Delivery ApplicationBus::callRunning(const QString& busName, QDBusMessage call,
                                                     QDBusMessage& reply, std::string* error) {
    QDBusConnection client = connectSession("repbreak-command-line");
    Delivery delivery = Delivery::noBus;
    if (client.isConnected()) {
        delivery = Delivery::notRunning;
        if (client.interface()->isServiceRegistered(busName).value()) {
            call.setAutoStartService(false);
            reply = client.call(call, QDBus::Block, 5000);
            delivery = reply.type() == QDBusMessage::ReplyMessage ? Delivery::done : Delivery::refused;
            if (delivery == Delivery::refused && error) {
                *error = (reply.errorName() + ": " + reply.errorMessage()).toStdString();
            }
        }
    }
    QDBusConnection::disconnectFromBus("repbreak-command-line");
    return delivery;
}

ApplicationBus::Delivery ApplicationBus::send(const QString& busName, const std::string& action,
                                              std::optional<int> minutes, std::string* error) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, objectPath(busName), applicationInterface, "ActivateAction");
    QVariantList parameter;
    if (minutes) {
        parameter << *minutes;
    }
    call << QString::fromStdString(action) << QVariant::fromValue(parameter) << QVariantMap();
    QDBusMessage reply;
    return callRunning(busName, call, reply, error);
}

ApplicationBus::Delivery ApplicationBus::snoozeEnd(const QString& busName, std::optional<Instant>& end,
                                                   std::string* error) {
    end.reset();
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, objectPath(busName), propertiesInterface, "Get");
    call << busName << snoozeProperty;
    QDBusMessage reply;
    Delivery delivery = callRunning(busName, call, reply, error);
    if (delivery == Delivery::done && !reply.arguments().isEmpty()) {
        qlonglong seconds = reply.arguments().first().value<QDBusVariant>().variant().toLongLong();
        if (seconds > 0) {
            end = Instant(std::chrono::seconds(seconds));
        }
    }
    return delivery;
}

QString ApplicationBus::introspect(const QString&) const {
    return R"(<interface name="org.freedesktop.Application">
  <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="Open"><arg type="as" name="uris" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="ActivateAction"><arg type="s" name="action_name" direction="in"/><arg type="av" name="parameter" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/></method>
</interface>
<interface name=")" +
           busName + R"(">
  <property name="SnoozedUntil" type="x" access="read"/>
</interface>
)";
}

bool ApplicationBus::fromThisUser(const QDBusMessage& message, const QDBusConnection& connection) const {
    auto uid = connection.interface()->serviceUid(message.service());
    return uid.isValid() && uid.value() == ::getuid();
}

bool ApplicationBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage ||
        (message.interface() != applicationInterface && message.interface() != propertiesInterface)) {
        return false;
    }
    QDBusMessage reply = fromThisUser(message, connection)
                             ? answer(message)
                             : message.createErrorReply(QDBusError::AccessDenied, "not this session's user");
    connection.send(reply);
    return true;
}

QDBusMessage ApplicationBus::answerProperties(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    std::optional<Instant> end = snoozeQuery ? snoozeQuery() : std::nullopt;
    qlonglong seconds =
        end ? std::chrono::duration_cast<std::chrono::seconds>(end->time_since_epoch()).count() : 0;
    bool ours = !args.isEmpty() && args.at(0).toString() == busName;
    if (message.member() == "Get" && message.signature() == "ss" && ours &&
        args.at(1).toString() == snoozeProperty) {
        return message.createReply(QVariant::fromValue(QDBusVariant(seconds)));
    }
    if (message.member() == "GetAll" && message.signature() == "s") {
        QVariantMap properties;
        if (ours) {
            properties.insert(snoozeProperty, seconds);
        }
        return message.createReply(QVariant::fromValue(properties));
    }
    if (message.member() == "Set" && ours) {
        return message.createErrorReply(QDBusError::PropertyReadOnly, "SnoozedUntil is read-only");
    }
    if (!ours) {
        return message.createErrorReply(QDBusError::UnknownInterface, "no properties but " + busName + "'s");
    }
    return message.createErrorReply(QDBusError::UnknownProperty, "no property but SnoozedUntil");
}

QDBusMessage ApplicationBus::answer(const QDBusMessage& message) {
    if (message.interface() == propertiesInterface) {
        return answerProperties(message);
    }
    const QList<QVariant> args = message.arguments();
    const QString& member = message.member();
    if (member == "Activate" && message.signature() == "a{sv}") {
        onAction("show-trainer", std::nullopt);
        return message.createReply();
    }
    if (member == "ActivateAction" && message.signature() == "sava{sv}") {
        std::optional<int> minutes;
        if (!readMinutes(args.at(1), minutes)) {
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            "an action's parameter is [] or one int32 (minutes)");
        }
        auto refusal = onAction(args.at(0).toString().toStdString(), minutes);
        if (!refusal) {
            return message.createReply();
        }
        return message.createErrorReply(QDBusError::InvalidArgs, QString::fromStdString(*refusal));
    }
    if (member == "ActivateAction" || member == "Activate") {
        return message.createErrorReply(QDBusError::InvalidArgs, "wrong arguments for " + member);
    }
    if (member == "Open") {
        return message.createErrorReply(QDBusError::NotSupported, "Rep-Break opens no files");
    }
    return message.createErrorReply(QDBusError::UnknownMethod, "no method " + member);
}
