#include "platform/linux/session/DesktopSession.h"

#include <QString>
#include <QStringList>
#include <cstdlib>

#include "platform/linux/frontapp/x11/X11Workspace.h"
#include "platform/linux/input/InputMonitorsChooser.h"
#include "platform/linux/input/LinuxAccessibilityTrust.h"
#include "platform/linux/session/WaylandDesktopSession.h"

namespace {

// An unset variable and an empty one both come back as empty text.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Fills the parts in its constructor and leaves the accessors to the base class.
class X11DesktopSession final : public DesktopSession {
  public:
    X11DesktopSession(const Environment& environment, Console& console) {
        backendName = "X11";
        workspacePart = X11Workspace::fromEnvironment(console);
        inputPart = InputMonitorsChooser::choose(environment.display, environment.inputDevices);
        trustPart = std::make_unique<LinuxAccessibilityTrust>(environment.display, environment.inputDevices);
    }
};

}  // namespace

DesktopSession::Environment DesktopSession::Environment::fromProcess() {
    Environment environment;
    environment.waylandDisplay = variable("WAYLAND_DISPLAY");
    // Unlike the others, an unset DISPLAY stays distinct from an empty one.
    if (const char* display = std::getenv("DISPLAY")) {
        environment.display = display;
    }
    environment.currentDesktop = variable("XDG_CURRENT_DESKTOP");
    environment.swaySocket = variable("SWAYSOCK");
    environment.runtimeDir = variable("XDG_RUNTIME_DIR");
    environment.dataHome = variable("XDG_DATA_HOME");
    // With HOME set to /home/user this gives /home/user/.local/share; without HOME the folder
    // stays empty.
    if (environment.dataHome.empty() && !variable("HOME").empty()) {
        environment.dataHome = variable("HOME") + "/.local/share";
    }
    return environment;
}

bool DesktopSession::desktopIs(const std::string& currentDesktop, const std::string& name) {
    // "ubuntu:GNOME" becomes two names, and empty entries are dropped, so an empty variable names
    // no desktop.
    const QStringList names = QString::fromStdString(currentDesktop).split(':', Qt::SkipEmptyParts);
    return names.contains(QString::fromStdString(name), Qt::CaseInsensitive);
}

std::string DesktopSession::qtPlatform(const Environment& environment, const std::string& requested) {
    bool xwayland =
        !environment.waylandDisplay.empty() && environment.display && !environment.display->empty();
    if (requested.empty() && xwayland && desktopIs(environment.currentDesktop, "GNOME")) {
        return "xcb;wayland";
    }
    return "";
}

bool DesktopSession::qtWithoutXInput2(const Environment& environment, const std::string& platform) {
    return !environment.waylandDisplay.empty() && platform.starts_with("xcb");
}

std::unique_ptr<DesktopSession> DesktopSession::choose(const Environment& environment, Console& console,
                                                       Alerts& alerts) {
    std::unique_ptr<DesktopSession> session;
    if (!environment.waylandDisplay.empty()) {
        session = WaylandDesktopSession::open(environment, console, alerts);
        if (!session) {
            console.print("⚠️ [Rep-Break] No Wayland compositor answers on " +
                          environment.waylandDisplay);
        }
    }
    if (!session) {
        session = std::make_unique<X11DesktopSession>(environment, console);
    }
    session->chooseActiveWindow(environment, console);
    console.print("🔧 [Rep-Break] Desktop backend: " + session->backendName);
    return session;
}

void DesktopSession::chooseActiveWindow(const Environment& environment, Console& console) {
    // An X workspace reads the active window already; elsewhere XWayland's windows are the ones that can
    // say they are fullscreen.
    if (auto* x11 = dynamic_cast<X11Workspace*>(workspacePart.get())) {
        activePart = x11;
        return;
    }
    ownActiveWindow = X11Workspace::activeWindowReader(environment.display, console);
    activePart = ownActiveWindow.get();
}
