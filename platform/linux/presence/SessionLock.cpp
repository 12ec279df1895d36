/*
 * Keeps one flag for each of three sources, two screen saver services on the session bus and
 * logind on the system bus, and publishes whether at least one is set. Each source is followed by
 * a signal subscription and a first query, both of which end in set(). For logind the session's
 * object path has to be found first, so its subscription starts only when that reply arrives. The
 * calls are asynchronous, so locked stays false until a source says otherwise.
 */
#include "platform/linux/presence/SessionLock.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <cstdlib>
#include <unistd.h>

#include "base/WeakCallback.h"

namespace {

const QString login1 = "org.freedesktop.login1";
// A connection of its own name can be closed in the destructor without closing Qt's shared system
// bus connection.
const QString systemBusName = "repbreak-lock-system";

QDBusConnection connectSystemBus(const QString& address) {
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, systemBusName)
                             : QDBusConnection::connectToBus(address, systemBusName);
}

//! The first argument of a reply or a signal, a variant unwrapped.
QVariant firstArgument(const QDBusMessage& reply) {
    // An error or an empty message gives an invalid variant, which the callers can tell from a
    // real value by its type.
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
        return {};
    }
    QVariant value = reply.arguments().first();
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

}  // namespace

SessionLock::SessionLock(const QString& sessionBusAddress, const QString& systemBusAddress)
    : sessionBus("repbreak-lock", sessionBusAddress), systemBus(connectSystemBus(systemBusAddress)) {
    watchScreenSaver(freedesktop, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
    watchScreenSaver(gnome, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver");
    watchLogind();
}

SessionLock::~SessionLock() {
    // Reply callbacks hold only a weak pointer to this, so it is let go before the rest is torn
    // down.
    alive.reset();
    QDBusConnection::disconnectFromBus(systemBusName);
}

void SessionLock::whenAnswered(const QDBusConnection& bus, const QDBusMessage& call,
                               std::function<void(const QDBusPendingCall&)> then) {
    // A call without an answer ends after 5000 ms with an error, which goes through the same
    // callback as a reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), calls.get());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [then = whileAlive(std::weak_ptr<bool>(alive), std::move(then))](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            then(*done);
        });
}

void SessionLock::watchScreenSaver(Source source, const QString& service, const QString& path) {
    QDBusConnection bus = sessionBus.connection();
    auto& relay = source == gnome ? gnomeRelay : screenSaverRelay;
    relay = std::make_unique<SignalRelay>(
        [this, source](const QDBusMessage& message) { set(source, firstArgument(message).toBool()); });
    // Subscribed before the state is asked for, so a change between the two is not missed.
    bus.connect(service, path, service, "ActiveChanged", relay.get(), SLOT(received(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, "GetActive");
    call.setAutoStartService(false);
    whenAnswered(bus, call, [this, source](const QDBusPendingCall& done) { answered(source, done); });
}

void SessionLock::answered(Source source, const QDBusPendingCall& done) {
    QVariant value = firstArgument(done.reply());
    // Only a real boolean counts. An error, as when the service is not running, would convert to
    // false and could overwrite what a signal has already reported.
    if (value.typeId() == QMetaType::Bool) {
        set(source, value.toBool());
    }
}

void SessionLock::watchLogind() {
    if (!systemBus.isConnected()) {
        return;
    }
    // The session's own object: signals come from it, never from the "auto" alias.
    const char* id = std::getenv("XDG_SESSION_ID");
    // With XDG_SESSION_ID set to 2 this calls GetSession("2"); unset or empty, it looks the
    // session up by this process's id, sent as the unsigned integer the method takes.
    QDBusMessage call = id && *id ? QDBusMessage::createMethodCall(login1, "/org/freedesktop/login1",
                                                                   login1 + ".Manager", "GetSession")
                                  : QDBusMessage::createMethodCall(login1, "/org/freedesktop/login1",
                                                                   login1 + ".Manager", "GetSessionByPID");
    if (id && *id) {
        call << QString::fromUtf8(id);
    } else {
        call << static_cast<uint>(::getpid());
    }
    call.setAutoStartService(false);
    whenAnswered(systemBus, call, [this](const QDBusPendingCall& done) { sessionFound(done); });
}

void SessionLock::sessionFound(const QDBusPendingCall& done) {
    QVariant path = firstArgument(done.reply());
    // Without a session, or without logind, the reply holds no object path. The logind flag then
    // stays false and the screen savers alone decide.
    if (!path.canConvert<QDBusObjectPath>()) {
        return;
    }
    sessionPath = path.value<QDBusObjectPath>().path();
    logindRelay =
        std::make_unique<SignalRelay>([this](const QDBusMessage& message) { lockedHintChanged(message); });
    systemBus.connect(login1, sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                      logindRelay.get(), SLOT(received(QDBusMessage)));
    // Read only after subscribing, so a change that comes before the answer still arrives as a
    // signal.
    readLockedHint();
}

void SessionLock::readLockedHint() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, sessionPath, "org.freedesktop.DBus.Properties", "Get");
    call << login1 + ".Session" << QString("LockedHint");
    call.setAutoStartService(false);
    whenAnswered(systemBus, call, [this](const QDBusPendingCall& done) { answered(logind, done); });
}

void SessionLock::lockedHintChanged(const QDBusMessage& message) {
    QList<QVariant> arguments = message.arguments();
    // The arguments are the interface name, the changed properties with their values, and the
    // names of those invalidated. The object reports its other interfaces by the same signal, so
    // they are filtered out here.
    if (arguments.size() < 3 || arguments[0].toString() != login1 + ".Session") {
        return;
    }
    QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
    if (auto found = changed.find("LockedHint"); found != changed.end()) {
        set(logind, found->toBool());
    } else if (qdbus_cast<QStringList>(arguments[2]).contains("LockedHint")) {
        // An invalidated property is named without its new value, so the value has to be fetched.
        readLockedHint();
    }
}

// Each source writes only its own flag, so one reporting false does not cancel another. With gnome
// and logind both true, gnome going false leaves locked true; it turns false, and is published,
// when logind clears as well.
void SessionLock::set(Source source, bool isActive) {
    active[static_cast<std::size_t>(source)] = isActive;
    bool any = active[freedesktop] || active[gnome] || active[logind];
    if (any != locked.get()) {
        locked = any;
    }
}
