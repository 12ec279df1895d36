#include "platform/linux/session/WaylandDesktopSession.h"

#include <cstdlib>

#include "platform/linux/evdev/EvdevInputMonitors.h"
#include "platform/linux/input/LinuxAccessibilityTrust.h"
#include "platform/linux/input/UnavailableInputMonitors.h"
#include "platform/linux/kde/KWinWorkspace.h"
#include "platform/linux/wayland/WlrootsWorkspace.h"
#include "platform/linux/x11/X11Workspace.h"

namespace {

DesktopEntryIndex applicationIndex() {
    return DesktopEntryIndex(
        DesktopEntryIndex::applicationDirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"),
                                           std::getenv("HOME")),
        MessagesLocale::fromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                        std::getenv("LANG")));
}

}  // namespace

std::unique_ptr<WaylandDesktopSession> WaylandDesktopSession::open(const Environment& environment,
                                                                   Console& console) {
    auto client = WaylandClient::connect(environment.waylandDisplay, console);
    if (!client) {
        return nullptr;
    }
    std::unique_ptr<WaylandDesktopSession> session(new WaylandDesktopSession());
    session->client = std::move(client);
    session->chooseInput(environment);
    session->chooseWorkspace(environment, console);
    return session;
}

WaylandDesktopSession::~WaylandDesktopSession() {
    workspacePart.reset();
    idleNotifier.reset();
    inputPart.reset();
}

void WaylandDesktopSession::chooseInput(const Environment& environment) {
    auto idle = std::make_unique<IdleInputMonitors>();
    auto notifier = std::make_unique<WaylandIdleNotifier>(*client, *idle);
    bool reportsIdleness = notifier->isWatching();
    if (reportsIdleness) {
        idleProtocol = notifier->protocolName();
        idleNotifier = std::move(notifier);
        idleMonitors = idle.get();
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

void WaylandDesktopSession::chooseWorkspace(const Environment& environment, Console& console) {
    std::string front;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "repbreak-desktop");
    std::unique_ptr<KWinWorkspace> kwin;
    if ((desktopIs(environment.currentDesktop, "KDE") || KWinWorkspace::isPresent(bus)) &&
        bus.isConnected()) {
        kwin = std::make_unique<KWinWorkspace>(bus, console, applicationIndex(), environment.runtimeDir);
    }
    if (kwin && kwin->isLoaded()) {
        front = "KWin script";
        workspacePart = std::move(kwin);
    } else if (WlrootsWorkspace::isOffered(*client)) {
        auto sway =
            environment.swaySocket.empty() ? nullptr : std::make_unique<SwayIpc>(environment.swaySocket);
        front = sway ? "zwlr_foreign_toplevel_manager_v1 and sway IPC" : "zwlr_foreign_toplevel_manager_v1";
        workspacePart = std::make_unique<WlrootsWorkspace>(*client, console, applicationIndex(),
                                                           std::move(sway), environment.ownAppId);
    } else {
        front = "XWayland windows only";
        workspacePart = X11Workspace::fromEnvironment();
    }
    backendName = "Wayland (front application: " + front + "; input: " + idleProtocol + ")";
}
