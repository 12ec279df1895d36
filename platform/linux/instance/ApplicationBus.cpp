/*
 * Holds both ends of the application's interface on the session bus. In the running instance
 * claim() takes the bus name and registers a virtual object; its calls arrive in handleMessage(),
 * which checks the sender's user and lets answer() route them by interface. On the calling side
 * send(), agentSessions() and snoozeEnd() build a message and hand it to callRunning(), which uses
 * a short-lived connection of its own. The handlers stored by claim() and serveAgents() link the
 * bus to the rest of the program.
 */
#include "platform/linux/instance/ApplicationBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaObject>
#include <array>
#include <unistd.h>

#include "interface/AgentEventNames.h"
#include "platform/linux/common/dbus/SessionBusAddress.h"

namespace {

const QString applicationInterface = "org.freedesktop.Application";
const QString propertiesInterface = "org.freedesktop.DBus.Properties";
const QString snoozeProperty = "SnoozedUntil";
const QString connectionName = "repbreak-application";
const QString agentsInterface = AgentEventNames::interfaceName;
const QString sessionsMethod = "AgentSessions";
// An array of structures with four strings and a 64-bit integer. SessionRecord's stream operators
// and the introspection text follow the same layout, so they must change together.
const QString sessionsSignature = "a(ssssx)";
// The longest agent, event, kind, session id and folder taken, in bytes: more than any agent sends (a
// folder is a path, PATH_MAX), less than what would let one caller make the application keep much.
constexpr std::array<int, 5> agentArgumentLimits{32, 64, 64, 256, 4096};

// Without a known address Qt looks for the session bus itself. The name is the key in Qt's
// process-wide table of connections, and the same name must be used to disconnect.
QDBusConnection connectSession(const QString& name) {
    QString address = SessionBusAddress::current();
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

//! An action's parameter ("av"): nothing, or the one int32 of the minutes. False for anything else; a
//! string, a boolean or a double is no number of minutes, however it reads.
bool readMinutes(const QVariant& parameter, std::optional<int>& minutes) {
    // For example [] succeeds with no minutes, [5] succeeds with 5, while [5, 10] and ["5"] fail
    // and leave minutes empty.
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

//! One line of AgentSessions' answer: agent, session, folder, state, since (Unix seconds).
struct SessionRecord {
    QString agent;
    QString session;
    QString folder;
    QString state;
    qlonglong since = 0;
};

}  // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace, which is
// closed and opened again around it.
Q_DECLARE_METATYPE(SessionRecord)

namespace {

// The order of the fields is the wire format: operator>> must read them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const SessionRecord& record) {
    argument.beginStructure();
    argument << record.agent << record.session << record.folder << record.state << record.since;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SessionRecord& record) {
    argument.beginStructure();
    argument >> record.agent >> record.session >> record.folder >> record.state >> record.since;
    argument.endStructure();
    return argument;
}

void registerSessionRecords() {
    // The static's initialiser runs once, at the first call, even with several threads. The record
    // and its list are both registered, since the answer carries a list of records.
    static const bool registered = [] {
        qDBusRegisterMetaType<SessionRecord>();
        qDBusRegisterMetaType<QList<SessionRecord>>();
        return true;
    }();
    (void)registered;
}

}  // namespace

// Opens the connection at once; a failure shows only when claim() finds it not connected.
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
    // For example org.example.App becomes /org/example/App. The copy is needed because replace
    // changes the string in place.
    return "/" + QString(busName).replace('.', '/');
}

ApplicationBus::Claim ApplicationBus::claim(ActionHandler handler, SnoozeQuery snoozeEnd) {
    if (!bus.isConnected()) {
        return Claim::noBus;
    }
    // Stored before the name is requested, so that the handlers are in place when the first call
    // arrives.
    onAction = std::move(handler);
    snoozeQuery = std::move(snoozeEnd);
    auto reply = bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        return Claim::noBus;
    }
    // With queueing off, a second instance learns at once that the name has an owner and does not
    // wait in line for it.
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        return Claim::taken;
    }
    // A virtual object gets its calls as raw messages in handleMessage(), which lets one path
    // serve four interfaces with replies built by hand.
    registered = bus.registerVirtualObject(objectPath(busName), this);
    return Claim::owned;
}

// The result narrows step by step: noBus until the connection stands, notRunning until the name
// has an owner, then done or refused by the type of the reply. The call blocks for up to five
// seconds, and a timeout counts as refused, because Qt reports it as an error message. The error
// text is written only for refused.
ApplicationBus::Delivery ApplicationBus::callRunning(const QString& busName, QDBusMessage call,
                                                     QDBusMessage& reply, std::string* error) {
    QDBusConnection client = connectSession("repbreak-command-line");
    Delivery delivery = Delivery::noBus;
    if (client.isConnected()) {
        delivery = Delivery::notRunning;
        if (client.interface()->isServiceRegistered(busName).value()) {
            // Keeps the bus from starting the application if it quit after the check above.
            call.setAutoStartService(false);
            reply = client.call(call, QDBus::Block, 5000);
            delivery = reply.type() == QDBusMessage::ReplyMessage ? Delivery::done : Delivery::refused;
            if (delivery == Delivery::refused && error) {
                *error = (reply.errorName() + ": " + reply.errorMessage()).toStdString();
            }
        }
    }
    // Takes the name out of Qt's table, so that the next call opens a fresh connection.
    QDBusConnection::disconnectFromBus("repbreak-command-line");
    return delivery;
}

ApplicationBus::Delivery ApplicationBus::send(const QString& busName, const std::string& action,
                                              std::optional<int> minutes, std::string* error) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, objectPath(busName), applicationInterface, "ActivateAction");
    // No minutes become an empty list and 5 becomes [5], the two forms that readMinutes() accepts.
    QVariantList parameter;
    if (minutes) {
        parameter << *minutes;
    }
    call << QString::fromStdString(action) << QVariant::fromValue(parameter) << QVariantMap();
    QDBusMessage reply;
    return callRunning(busName, call, reply, error);
}

ApplicationBus::Delivery ApplicationBus::agentSessions(const QString& busName,
                                                       std::vector<SessionLine>& sessions,
                                                       std::string* error) {
    // Cleared first, so that a failed call leaves an empty list and no old entries.
    sessions.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath(busName), busName, sessionsMethod);
    QDBusMessage reply;
    // Qt can read the structures out of the reply only once their types are registered.
    registerSessionRecords();
    Delivery delivery = callRunning(busName, call, reply, error);
    // A reply of another shape cannot be read as records, so it counts as refused although the
    // call itself went through. Past this check the reply has its one argument, which makes
    // first() valid.
    if (delivery != Delivery::done || reply.signature() != sessionsSignature) {
        return delivery == Delivery::done ? Delivery::refused : delivery;
    }
    for (const SessionRecord& record : qdbus_cast<QList<SessionRecord>>(reply.arguments().first())) {
        sessions.push_back({record.agent.toStdString(), record.session.toStdString(),
                            record.folder.toStdString(), record.state.toStdString(),
                            Instant(std::chrono::seconds(record.since))});
    }
    return delivery;
}

// Until this is called both are empty: well-formed events are accepted and dropped, and the
// session list is answered as empty.
void ApplicationBus::serveAgents(AgentHandler handler, SessionsQuery sessions) {
    onAgentEvent = std::move(handler);
    sessionsQuery = std::move(sessions);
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
        // The property arrives wrapped in a D-Bus variant and is unwrapped first.
        // answerProperties() sends 0 when there is no snooze, so 0 leaves end empty while the
        // delivery is still done.
        qlonglong seconds = reply.arguments().first().value<QDBusVariant>().variant().toLongLong();
        if (seconds > 0) {
            end = Instant(std::chrono::seconds(seconds));
        }
    }
    return delivery;
}

// This text is kept by hand and must follow the signatures that answer(), answerSessions() and
// takeAgentEvent() check.
QString ApplicationBus::introspect(const QString&) const {
    return R"xml(<interface name="org.freedesktop.Application">
  <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="Open"><arg type="as" name="uris" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="ActivateAction"><arg type="s" name="action_name" direction="in"/><arg type="av" name="parameter" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/></method>
</interface>
<interface name=")xml" +
           busName + R"xml(">
  <property name="SnoozedUntil" type="x" access="read"/>
  <method name="AgentSessions"><arg type="a(ssssx)" name="sessions" direction="out"/></method>
</interface>
<interface name=")xml" +
           agentsInterface + R"xml(">
  <method name="Event"><arg type="s" name="agent" direction="in"/><arg type="s" name="event" direction="in"/><arg type="s" name="kind" direction="in"/><arg type="s" name="session" direction="in"/><arg type="s" name="folder" direction="in"/><annotation name="org.freedesktop.DBus.Method.NoReply" value="true"/></method>
</interface>
)xml";
}

// Asks the bus which user owns the sender's connection, which works only while that connection
// exists. The exception at the end needs three things together: the agents' interface, a call that
// wants no reply, and the error that the name has no owner. With one of them lacking, a failed
// lookup means refusal.
bool ApplicationBus::fromThisUser(const QDBusMessage& message, const QDBusConnection& connection) const {
    auto uid = connection.interface()->serviceUid(message.service());
    if (uid.isValid()) {
        return uid.value() == ::getuid();
    }
    // The hook sends its event and leaves at once, often before the event is read here, and then the bus
    // no longer knows whose it was. Such an event is taken on the session bus's own rule: it lets in no
    // connection but its user's.
    return message.interface() == agentsInterface && !message.isReplyRequired() &&
           uid.error().name() == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

bool ApplicationBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString& interface = message.interface();
    // False tells Qt that the message was not handled here, which includes a call that names no
    // interface. True is returned for a refused sender too, as that call has had its answer.
    if (message.type() != QDBusMessage::MethodCallMessage ||
        (interface != applicationInterface && interface != propertiesInterface && interface != busName &&
         interface != agentsInterface)) {
        return false;
    }
    // The check comes before answer(), so a call from another user does not reach a handler.
    QDBusMessage reply = fromThisUser(message, connection)
                             ? answer(message)
                             : message.createErrorReply(QDBusError::AccessDenied, "not this session's user");
    // The hook sends its events without waiting for an answer: none is sent, as none would be read.
    if (message.isReplyRequired()) {
        connection.send(reply);
    }
    return true;
}

QDBusMessage ApplicationBus::answerProperties(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    std::optional<Instant> end = snoozeQuery ? snoozeQuery() : std::nullopt;
    // Whole seconds since the epoch, with the fraction dropped: 1000.9 is sent as 1000. No snooze
    // is sent as 0.
    qlonglong seconds =
        end ? std::chrono::duration_cast<std::chrono::seconds>(end->time_since_epoch()).count() : 0;
    // The first argument of the property calls names an interface; the test for an empty list must
    // come before at(0).
    bool ours = !args.isEmpty() && args.at(0).toString() == busName;
    // The signature is tested before at(1), which needs a second argument.
    if (message.member() == "Get" && message.signature() == "ss" && ours &&
        args.at(1).toString() == snoozeProperty) {
        return message.createReply(QVariant::fromValue(QDBusVariant(seconds)));
    }
    // Another interface's name gets an empty map here and not an error.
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

// Returns the reason for a refusal, or nothing once the event is accepted; answer() turns a reason
// into an InvalidArgs error.
std::optional<QString> ApplicationBus::takeAgentEvent(const QDBusMessage& message) {
    if (message.member() != AgentEventNames::event) {
        return "no method " + message.member();
    }
    if (message.signature() != AgentEventNames::eventSignature) {
        return "Event takes five strings: agent, event, kind, session, folder";
    }
    std::array<std::string, 5> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = message.arguments().at(static_cast<int>(i)).toString().toStdString();
        // The size is taken after the conversion to UTF-8, so the limits count bytes: an agent
        // name of twenty two-byte letters has 40 bytes and exceeds its limit of 32.
        if (values[i].size() > static_cast<std::size_t>(agentArgumentLimits[i])) {
            return QString("argument %1 is longer than %2 bytes").arg(i + 1).arg(agentArgumentLimits[i]);
        }
    }
    if (onAgentEvent) {
        AgentEvent event{values[0], values[1], values[2], values[3], values[4]};
        // In a turn of its own, so that what the event sets off does not run inside the bus's dispatch.
        QMetaObject::invokeMethod(
            this, [this, event = std::move(event)] { onAgentEvent(event); }, Qt::QueuedConnection);
    }
    return std::nullopt;
}

QDBusMessage ApplicationBus::answerSessions(const QDBusMessage& message) {
    if (message.member() != sessionsMethod || !message.signature().isEmpty()) {
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        "no method " + message.member() + " taking " + message.signature());
    }
    // The sending side needs the registration as well, before the list can be put into a reply.
    registerSessionRecords();
    QList<SessionRecord> records;
    // Without a query the caller gets an empty array and not an error.
    for (const SessionLine& line : sessionsQuery ? sessionsQuery() : std::vector<SessionLine>()) {
        records.push_back(
            {QString::fromStdString(line.agent), QString::fromStdString(line.session),
             QString::fromStdString(line.folder), QString::fromStdString(line.state),
             std::chrono::duration_cast<std::chrono::seconds>(line.since.time_since_epoch()).count()});
    }
    return message.createReply(QVariant::fromValue(records));
}

QDBusMessage ApplicationBus::answer(const QDBusMessage& message) {
    // handleMessage() lets four interfaces through, so what passes these three tests is a call to
    // the application interface.
    if (message.interface() == propertiesInterface) {
        return answerProperties(message);
    }
    if (message.interface() == busName) {
        return answerSessions(message);
    }
    if (message.interface() == agentsInterface) {
        auto refusal = takeAgentEvent(message);
        return refusal ? message.createErrorReply(QDBusError::InvalidArgs, *refusal) : message.createReply();
    }
    const QList<QVariant> args = message.arguments();
    const QString& member = message.member();
    if (member == "Activate" && message.signature() == "a{sv}") {
        // Activate names no action, so a fixed one stands in for it. The handler is called without
        // a test for empty, so claim() must be given a callable one.
        onAction("show-trainer", std::nullopt);
        return message.createReply();
    }
    // A string, a list of variants and a dictionary; matching this first makes at(0) and at(1)
    // valid.
    if (member == "ActivateAction" && message.signature() == "sava{sv}") {
        std::optional<int> minutes;
        if (!readMinutes(args.at(1), minutes)) {
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            "an action's parameter is [] or one int32 (minutes)");
        }
        // The handler returns nothing on success or the text of its refusal, which reaches the
        // caller of send() as refused together with the error text.
        auto refusal = onAction(args.at(0).toString().toStdString(), minutes);
        if (!refusal) {
            return message.createReply();
        }
        return message.createErrorReply(QDBusError::InvalidArgs, QString::fromStdString(*refusal));
    }
    // A known member gets here only with a signature that matched neither branch above, such as
    // ActivateAction with nothing but a name.
    if (member == "ActivateAction" || member == "Activate") {
        return message.createErrorReply(QDBusError::InvalidArgs, "wrong arguments for " + member);
    }
    if (member == "Open") {
        return message.createErrorReply(QDBusError::NotSupported, "Rep-Break opens no files");
    }
    return message.createErrorReply(QDBusError::UnknownMethod, "no method " + member);
}
