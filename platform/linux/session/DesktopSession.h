#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccessibilityTrust.h"
#include "platform/ActiveWindow.h"
#include "platform/Alerts.h"
#include "platform/Console.h"
#include "platform/InputMonitors.h"
#include "platform/Workspace.h"

class WaylandClient;

// The desktop's real parts behind the workspace, input and trust ports, chosen once at start from what the
// session offers: a Wayland compositor's globals and bus names before XWayland, X11 otherwise.
class DesktopSession {
  public:
    //! The variables the choice depends on, read once from the process environment.
    struct Environment {
        std::string waylandDisplay;
        std::optional<std::string> display;
        std::string currentDesktop;
        std::string swaySocket;
        std::string runtimeDir;
        //! The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
        std::string dataHome;
        std::string inputDevices = "/dev/input";
        //! The app id of this program's own Wayland windows, and the class of its X windows.
        std::string ownAppId;
        std::string ownWindowClass;
        static Environment fromProcess();
    };

    //! Prints one line naming the chosen backend. On GNOME the alerts ask before our extension is installed.
    static std::unique_ptr<DesktopSession> choose(const Environment& environment, Console& console,
                                                  Alerts& alerts);
    virtual ~DesktopSession() = default;

    Workspace& workspace() { return *workspacePart; }
    //! The window the user works in, as X (or XWayland) tells it.
    ActiveWindow& activeWindow() { return *activePart; }
    InputMonitors& inputMonitors() { return *inputPart; }
    AccessibilityTrust& accessibilityTrust() { return *trustPart; }
    const std::string& backend() const { return backendName; }
    //! The connection to the Wayland compositor, none on X11.
    virtual WaylandClient* wayland() { return nullptr; }

    //! The Qt platform RepBreak asks for, empty for Qt's own choice (what the user set, else native
    //! Wayland on a Wayland session). On GNOME, which offers no layer shell, xcb on XWayland: only an
    //! override-redirect X window stays off the focus, above and where it is put there; native Wayland
    //! when XWayland cannot be reached.
    static std::string qtPlatform(const Environment& environment, const std::string& requested);
    //! Whether Qt must leave XInput 2 alone: its xcb platform (Qt 6.4) crashes on the device-changed
    //! events XWayland 24 (KWin 6, GNOME 48) sends when a pointer device comes or goes, so on a Wayland
    //! session's XWayland it reads core pointer events (touch and tablets then act as a mouse). platform
    //! is the one Qt is given: the user's, else qtPlatform's answer.
    static bool qtWithoutXInput2(const Environment& environment, const std::string& platform);
    //! True when XDG_CURRENT_DESKTOP (a colon-separated list) names the desktop, ignoring case.
    static bool desktopIs(const std::string& currentDesktop, const std::string& name);

  protected:
    DesktopSession() = default;

    std::string backendName;
    std::unique_ptr<Workspace> workspacePart;
    std::unique_ptr<InputMonitors> inputPart;
    std::unique_ptr<AccessibilityTrust> trustPart;

  private:
    void chooseActiveWindow(const Environment& environment, Console& console);

    ActiveWindow* activePart = nullptr;
    std::unique_ptr<ActiveWindow> ownActiveWindow;
};
