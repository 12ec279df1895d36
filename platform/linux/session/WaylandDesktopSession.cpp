#include "platform/linux/session/WaylandDesktopSession.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/frontapp/gnome/GnomeShellExtension.h"
#include "platform/linux/frontapp/gnome/GnomeShellWorkspace.h"
#include "platform/linux/frontapp/kwin/KWinWorkspace.h"
#include "platform/linux/frontapp/wlroots/WlrootsWorkspace.h"
#include "platform/linux/frontapp/x11/X11Workspace.h"
#include "platform/linux/input/LinuxAccessibilityTrust.h"
#include "platform/linux/input/UnavailableInputMonitors.h"
#include "platform/linux/input/evdev/EvdevInputMonitors.h"

namespace {

// The session whose compositor exit() asks about; exit() hands its handlers no argument.
WaylandClient* endingClient = nullptr;
// The message handler before ours, which ours hands every message on to.
QtMessageHandler earlierHandler = nullptr;

// Qt's platforms end the process with status 1 when their display breaks (Wayland, or XWayland with its
// compositor). That is the session's end, not a failure: say so and end with 0.
void exitQuietlyWhenTheCompositorIsGone() {
    if (endingClient != nullptr && endingClient->compositorIsGone()) {
        std::fflush(stdout);
        std::_Exit(0);
    }
}

// Qt's Wayland platform ends with _exit(1), which runs no exit handler, right after this warning.
void exitQuietlyWhenQtLosesTheCompositor(QtMsgType type, const QMessageLogContext& context,
                                         const QString& message) {
    if (earlierHandler != nullptr) {
        earlierHandler(type, context, message);
    }
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The Wayland connection "))) {
        exitQuietlyWhenTheCompositorIsGone();
    }
}

}  // namespace

std::unique_ptr<WaylandDesktopSession> WaylandDesktopSession::open(const Environment& environment,
                                                                   Console& console, Alerts& alerts) {
    auto client = WaylandClient::connect(environment.waylandDisplay, console);
    if (!client) {
        return nullptr;
    }
    std::unique_ptr<WaylandDesktopSession> session(new WaylandDesktopSession());
    session->client = std::move(client);
    static const bool registered = std::atexit(&exitQuietlyWhenTheCompositorIsGone) == 0;
    if (registered) {
        endingClient = session->client.get();
    }
    static const QtMessageHandler earlier = qInstallMessageHandler(&exitQuietlyWhenQtLosesTheCompositor);
    earlierHandler = earlier;
    session->bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "repbreak-desktop");
    session->chooseInput(environment);
    session->chooseWorkspace(environment, console, alerts);
    return session;
}

WaylandDesktopSession::~WaylandDesktopSession() {
    if (endingClient == client.get()) {
        endingClient = nullptr;
    }
    workspacePart.reset();
    idleNotifier.reset();
    mutterIdle.reset();
    inputPart.reset();
}

void WaylandDesktopSession::chooseInput(const Environment& environment) {
    auto idle = std::make_unique<IdleInputMonitors>();
    auto notifier = std::make_unique<WaylandIdleNotifier>(*client, *idle);
    bool reportsIdleness = notifier->isWatching();
    if (reportsIdleness) {
        idleProtocol = notifier->protocolName();
        idleNotifier = std::move(notifier);
        // Moving the pointer leaves the monitors at the same address, so the reference given to
        // the notifier stays valid.
        inputPart = std::move(idle);
    } else if (auto mutter = bus.isConnected() ? std::make_unique<MutterIdleMonitor>(bus, *idle) : nullptr;
               mutter && mutter->isWatching()) {
        reportsIdleness = true;
        idleProtocol = "org.gnome.Mutter.IdleMonitor";
        mutterIdle = std::move(mutter);
        inputPart = std::move(idle);
    } else if (auto evdev = std::make_unique<EvdevInputMonitors>(environment.inputDevices);
               evdev->isAvailable()) {
        idleProtocol = "readable input devices";
        inputPart = std::move(evdev);
    } else {
        idleProtocol = "none";
        inputPart = std::make_unique<UnavailableInputMonitors>();
    }
    // XWayland's input is not the session's: only what the compositor or the devices tell counts.
    trustPart =
        std::make_unique<LinuxAccessibilityTrust>(std::nullopt, environment.inputDevices, reportsIdleness);
}

bool WaylandDesktopSession::gnomeExtensionReady(const Environment& environment, Console& console,
                                                Alerts& alerts) {
    // A Shell that does not say is taken as the oldest we support: 43 and 44 answer, as 45 and later do.
    GnomeShellExtension extension(environment.dataHome,
                                  GnomeShellExtension::runningShellMajor(bus).value_or(43));
    if (extension.isInstalled() && extension.isEnabled()) {
        return true;
    }
    Alerts::Alert alert;
    alert.style = Alerts::Style::warning;
    alert.messageText = "Rep-Break Needs Its GNOME Shell Extension";
    alert.informativeText =
        "On GNOME only a GNOME Shell extension can tell Rep-Break which application is in front. Rep-Break "
        "can install its own small extension, which tells it nothing but the focused window's name; GNOME "
        "Shell starts it after you log out and log in again once.";
    alert.buttons = {"Install Extension", "Not Now"};
    std::string folder = extension.folder().string();
    if (alerts.runModal(alert) != Alerts::firstButtonReturn) {
        console.print("⚠️ [Rep-Break] GNOME Shell extension not installed: no application in front");
        return false;
    }
    if (!extension.install() || !extension.enable()) {
        console.print("⚠️ [Rep-Break] Could not install the GNOME Shell extension in " + folder);
        return false;
    }
    console.print("✅ [Rep-Break] GNOME Shell extension installed in " + folder +
                  ": log out and log in again once to start it");
    return true;
}

bool WaylandDesktopSession::chooseDesktopWorkspace(const Environment& environment, Console& console,
                                                   Alerts& alerts, std::string& front) {
    if (!bus.isConnected()) {
        return false;
    }
    if (desktopIs(environment.currentDesktop, "GNOME") || GnomeShellWorkspace::isPresent(bus)) {
        if (!gnomeExtensionReady(environment, console, alerts)) {
            return false;
        }
        front = "GNOME Shell extension";
        workspacePart = std::make_unique<GnomeShellWorkspace>(
            bus, console, DesktopEntryIndex::fromEnvironment(console),
            std::vector<std::string>{environment.ownAppId, environment.ownWindowClass});
        return true;
    }
    if (desktopIs(environment.currentDesktop, "KDE") || KWinWorkspace::isPresent(bus)) {
        auto kwin = std::make_unique<KWinWorkspace>(
            bus, console, DesktopEntryIndex::fromEnvironment(console), environment.runtimeDir,
            std::vector<std::string>{environment.ownAppId, environment.ownWindowClass});
        if (kwin->isLoaded()) {
            front = "KWin script";
            workspacePart = std::move(kwin);
            return true;
        }
    }
    return false;
}

void WaylandDesktopSession::chooseWorkspace(const Environment& environment, Console& console,
                                            Alerts& alerts) {
    std::string front;
    if (chooseDesktopWorkspace(environment, console, alerts, front)) {
    } else if (WlrootsWorkspace::isOffered(*client)) {
        auto sway =
            environment.swaySocket.empty() ? nullptr : std::make_unique<SwayIpc>(environment.swaySocket);
        front = sway ? "zwlr_foreign_toplevel_manager_v1 and sway IPC" : "zwlr_foreign_toplevel_manager_v1";
        workspacePart =
            std::make_unique<WlrootsWorkspace>(*client, console, DesktopEntryIndex::fromEnvironment(console),
                                               std::move(sway), environment.ownAppId);
    } else {
        front = "XWayland windows only";
        workspacePart = X11Workspace::fromEnvironment(console);
    }
    backendName = "Wayland (front application: " + front + "; input: " + idleProtocol + ")";
}
