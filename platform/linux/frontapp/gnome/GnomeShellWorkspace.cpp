#include "platform/linux/frontapp/gnome/GnomeShellWorkspace.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include "platform/linux/frontapp/XdgOpen.h"

GnomeShellWorkspace::GnomeShellWorkspace(QDBusConnection bus, Console& console,
                                         DesktopEntryIndex applications, std::vector<std::string> ownIds)
    : bus(bus),
      console(console),
      front(console, std::move(applications), std::move(ownIds)),
      watcher(shellService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
    // Subscribed by the well-known name: the bus delivers only what GNOME Shell's connection sends.
    bus.connect(shellService, objectPath, interfaceName, "FrontWindowChanged", this,
                SLOT(changed(QString, QString, QString)));
    connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty()) {
                    shellGone();
                } else {
                    query();
                }
            });
    query();
}

bool GnomeShellWorkspace::isPresent(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface()->isServiceRegistered(shellService).value();
}

void GnomeShellWorkspace::query() {
    auto call = QDBusMessage::createMethodCall(shellService, objectPath, interfaceName, "GetFrontWindow");
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QString, QString, QString> reply = *finished;
        if (reply.isError()) {
            if (!answered) {
                console.print(
                    "⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log out and "
                    "log in again once; until then no application is in front");
            }
            return;
        }
        changed(reply.argumentAt<0>(), reply.argumentAt<1>(), reply.argumentAt<2>());
    });
}

void GnomeShellWorkspace::changed(const QString& wmClass, const QString& instance, const QString& appId) {
    if (!answered) {
        answered = true;
        console.print("✅ [Rep-Break] GNOME Shell extension answers");
    }
    front.activated({wmClass.toStdString(), instance.toStdString(), appId.toStdString()});
}

void GnomeShellWorkspace::shellGone() {
    front.clear();
    answered = false;
    console.print("⚠️ [Rep-Break] GNOME Shell left the session bus: no application in front");
}

std::optional<std::string> GnomeShellWorkspace::frontmostApplicationName() {
    return front.applicationName();
}

bool GnomeShellWorkspace::openURL(const std::string& url) {
    return xdgOpen(url);
}
