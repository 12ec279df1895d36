#include "platform/linux/quiet/DesktopDoNotDisturb.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <cstdlib>
#include <gio/gio.h>

#include "base/WeakCallback.h"

namespace {

const QString notifications = "org.freedesktop.Notifications";
const QString notificationsPath = "/org/freedesktop/Notifications";
const QString xfconf = "org.xfce.Xfconf";

QDBusMessage propertyRead(const QString& service, const QString& path, const QString& interface,
                          const QString& property) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    call << interface << property;
    return call;
}

// The numbers follow the order of Source: 0 is kde, 1 is dunst and the rest falls to xfce, so a
// change to that enum must be repeated here and in the names of activeSource().
QDBusMessage callFor(int source) {
    switch (source) {
        case 0:
            return propertyRead(notifications, notificationsPath, notifications, "Inhibited");
        case 1:
            return propertyRead(notifications, notificationsPath, "org.dunstproject.cmd0", "paused");
        default: {
            QDBusMessage call =
                QDBusMessage::createMethodCall(xfconf, "/org/xfce/Xfconf", xfconf, "GetProperty");
            call << QString("xfce4-notifyd") << QString("/do-not-disturb");
            return call;
        }
    }
}

//! GNOME's switch means something only under GNOME Shell; elsewhere GSettings (through dconf) would put a
//! GDBus connection on the session bus that ends the process with SIGTERM once that bus goes away.
bool onGnome() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    // Whole entries are compared, so "ubuntu:GNOME" matches through its second entry.
    return desktops && QString(desktops).split(':').contains("GNOME", Qt::CaseInsensitive);
}

}  // namespace

DesktopDoNotDisturb::DesktopDoNotDisturb(const QString& busAddress) : bus("repbreak-quiet", busAddress) {
    // Asked at once, so that a switch already on at the start is known by the first check: that check
    // comes as the user first enters an AI tool, and a wait can pop the panel up a few seconds later.
    identifyServer();
    if (!onGnome()) {
        return;
    }
    // GSettings aborts on a schema that is not installed, so look it up first.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.notifications", TRUE) : nullptr;
    if (schema) {
        if (g_settings_schema_has_key(schema, "show-banners")) {
            gnome = g_settings_new_full(schema, nullptr, nullptr);
        }
        g_settings_schema_unref(schema);
    }
}

DesktopDoNotDisturb::~DesktopDoNotDisturb() {
    // Expires the weak pointers held by the reply callbacks before the members they would write to
    // are destroyed.
    alive.reset();
    if (gnome) {
        g_object_unref(gnome);
    }
}

std::optional<std::string> DesktopDoNotDisturb::activeSource() {
    // The server rarely changes; asking which one runs every 30th check keeps the bus quiet.
    if (checks++ % 30 == 0) {
        identifyServer();
    }
    // Until the first reply arrives the server name is empty, which selects xfce.
    Source wanted = sourceForServer();
    for (int source = 0; source < busSources; ++source) {
        // Forget the sources no longer read, or an old "on" would be reported again when their
        // server comes back.
        if (source != wanted) {
            isOn[source] = false;
        }
    }
    // The reply lands after this call has returned, so the result below comes from an earlier
    // read.
    read(wanted);
    if (gnome && !g_settings_get_boolean(gnome, "show-banners")) {
        return "GNOME";
    }
    static constexpr const char* names[] = {"KDE", "dunst", "Xfce"};
    return isOn[wanted] ? std::optional<std::string>(names[wanted]) : std::nullopt;
}

DesktopDoNotDisturb::Source DesktopDoNotDisturb::sourceForServer() const {
    if (server == "dunst") {
        return dunst;
    }
    if (server == "Plasma" || server.startsWith("KDE")) {
        return kde;
    }
    return xfce;
}

void DesktopDoNotDisturb::identifyServer() {
    // One question at a time; serverIdentified() clears the flag, on an error or the 2000 ms
    // timeout too.
    if (identifying) {
        return;
    }
    identifying = true;
    QDBusMessage call = QDBusMessage::createMethodCall(notifications, notificationsPath, notifications,
                                                       "GetServerInformation");
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus.connection().asyncCall(call, 2000), calls.get());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [identified = whileAlive(std::weak_ptr<bool>(alive), [this](const QDBusPendingCall& done) {
             serverIdentified(done);
         })](QDBusPendingCallWatcher* done) {
            // The watcher is still emitting its signal here, so it is deleted only once control is
            // back in the event loop.
            done->deleteLater();
            identified(*done);
        });
}

void DesktopDoNotDisturb::serverIdentified(const QDBusPendingCall& done) {
    identifying = false;
    QDBusMessage reply = done.reply();
    bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    server = answered ? reply.arguments().first().toString() : QString();
    // This server's switch now, not at the next check.
    read(sourceForServer());
}

void DesktopDoNotDisturb::read(Source source) {
    if (inFlight[source]) {
        return;
    }
    QDBusMessage call = callFor(source);
    // Xfconf is started on demand by the bus; a desktop without it running is not Xfce.
    call.setAutoStartService(false);
    inFlight[source] = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.connection().asyncCall(call, 2000), calls.get());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [answered = whileAlive(std::weak_ptr<bool>(alive), [this, source](const QDBusPendingCall& done) {
             readAnswered(source, done);
         })](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            answered(*done);
        });
}

void DesktopDoNotDisturb::readAnswered(Source source, const QDBusPendingCall& done) {
    inFlight[source] = false;
    QDBusMessage reply = done.reply();
    QVariant value = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                         ? reply.arguments().first()
                         : QVariant();
    // The property value comes wrapped in a D-Bus variant; unwrap it to see its real type.
    if (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    // Only a true boolean counts: an error, an empty reply or a value of another type reads as
    // off.
    isOn[source] = value.typeId() == QMetaType::Bool && value.toBool();
}
