/*
 * Gives a process a name on the session bus and lets another process send it actions. claim stores
 * the handler, takes the name and registers the object; calls to it then reach handleMessage,
 * which compares the caller's user id and has answer turn the call into a handler call and a
 * reply. send is the other side, on a short-lived connection of its own. Both sides derive the
 * path with objectPath, so they agree on it from the bus name alone.
 */
#include "platform/linux/dbus/ApplicationBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <unistd.h>

#include "platform/linux/dbus/SessionBusAddress.h"

namespace {

const QString applicationInterface = "org.freedesktop.Application";
const QString connectionName = "repbreak-application";

// QtDBus keeps the connection under this name until disconnectFromBus, so whoever connects here
// must also disconnect by the same name. An empty address falls back to the default session bus.
QDBusConnection connectSession(const QString& name) {
    QString address = SessionBusAddress::current();
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

//! An action's parameter ("av"): nothing, or the one int32 of the minutes. False for anything else; a
//! string, a boolean or a double is no number of minutes, however it reads.
bool readMinutes(const QVariant& parameter, std::optional<int>& minutes) {
    // An empty array gives true and no minutes, [25] gives true and 25, and ["25"] gives false.
    // The reset comes first, so a false answer never leaves an old number behind.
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

// Only connects; the name is not taken until claim.
ApplicationBus::ApplicationBus(QString busName)
    : busName(std::move(busName)), bus(connectSession(connectionName)) {}

ApplicationBus::~ApplicationBus() {
    if (registered) {
        bus.unregisterObject(objectPath(busName));
        bus.unregisterService(busName);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

// "org.example.App" becomes "/org/example/App".
QString ApplicationBus::objectPath(const QString& busName) {
    return "/" + QString(busName).replace('.', '/');
}

ApplicationBus::Claim ApplicationBus::claim(ActionHandler handler) {
    if (!bus.isConnected()) {
        return Claim::noBus;
    }
    // Stored before the object is registered, because a call may arrive as soon as it is and
    // answer invokes the handler without a check.
    onAction = std::move(handler);
    // Without queueing, a name that another process owns is reported at once as taken, rather than
    // handed over later when that owner leaves. Refusing replacement keeps a later process from
    // taking the name over.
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

// Reports noBus without a connection, notRunning when nobody owns the name, and otherwise done or
// refused by the kind of reply. The error text is filled in only for refused, and only when the
// caller passed a string. The call blocks for up to 5 seconds.
ApplicationBus::Delivery ApplicationBus::send(const QString& busName, const std::string& action,
                                              std::optional<int> minutes, std::string* error) {
    QDBusConnection client = connectSession("repbreak-command-line");
    Delivery delivery = Delivery::noBus;
    if (client.isConnected()) {
        delivery = Delivery::notRunning;
        if (client.interface()->isServiceRegistered(busName).value()) {
            QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath(busName),
                                                               applicationInterface, "ActivateAction");
            // The owner may exit between the check above and this call; the bus then must not
            // start the service just to deliver the action, and the call fails instead.
            call.setAutoStartService(false);
            QVariantList parameter;
            if (minutes) {
                parameter << *minutes;
            }
            call << QString::fromStdString(action) << QVariant::fromValue(parameter) << QVariantMap();
            QDBusMessage reply = client.call(call, QDBus::Block, 5000);
            // Anything but a normal reply counts as refused, a timeout included; the error name
            // tells them apart.
            delivery = reply.type() == QDBusMessage::ReplyMessage ? Delivery::done : Delivery::refused;
            if (delivery == Delivery::refused && error) {
                *error = (reply.errorName() + ": " + reply.errorMessage()).toStdString();
            }
        }
    }
    QDBusConnection::disconnectFromBus("repbreak-command-line");
    return delivery;
}

// Lists Open as part of the interface, although answer turns it down with NotSupported.
QString ApplicationBus::introspect(const QString&) const {
    return R"(<interface name="org.freedesktop.Application">
  <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="Open"><arg type="as" name="uris" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="ActivateAction"><arg type="s" name="action_name" direction="in"/><arg type="av" name="parameter" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/></method>
</interface>
)";
}

// Asks the bus for the user id behind the sender's unique name. A failed lookup counts as another
// user.
bool ApplicationBus::fromThisUser(const QDBusMessage& message, const QDBusConnection& connection) const {
    auto uid = connection.interface()->serviceUid(message.service());
    return uid.isValid() && uid.value() == ::getuid();
}

bool ApplicationBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // False tells QtDBus that the message was not handled here, which leaves it to reply. A call
    // that names no interface ends here too.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != applicationInterface) {
        return false;
    }
    QDBusMessage reply = fromThisUser(message, connection)
                             ? answer(message)
                             : message.createErrorReply(QDBusError::AccessDenied, "not this session's user");
    connection.send(reply);
    return true;
}

QDBusMessage ApplicationBus::answer(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    const QString& member = message.member();
    // The signature is compared before any argument is read, so the fixed indexes into args below
    // are within range and hold the expected types.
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
        // The handler returns the reason for a refusal, or nothing when it accepted the action.
        auto refusal = onAction(args.at(0).toString().toStdString(), minutes);
        if (!refusal) {
            return message.createReply();
        }
        return message.createErrorReply(QDBusError::InvalidArgs, QString::fromStdString(*refusal));
    }
    // Reached by a known method only when its signature did not match above, hence the complaint
    // about arguments rather than an unknown method.
    if (member == "ActivateAction" || member == "Activate") {
        return message.createErrorReply(QDBusError::InvalidArgs, "wrong arguments for " + member);
    }
    if (member == "Open") {
        return message.createErrorReply(QDBusError::NotSupported, "Rep-Break opens no files");
    }
    return message.createErrorReply(QDBusError::UnknownMethod, "no method " + member);
}
