#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "platform/Alerts.h"
#include "platform/linux/common/wayland/WaylandClient.h"
#include "platform/linux/input/idle/IdleInputMonitors.h"
#include "platform/linux/input/idle/MutterIdleMonitor.h"
#include "platform/linux/input/idle/WaylandIdleNotifier.h"
#include "platform/linux/session/DesktopSession.h"

// A Wayland session: the front application from the compositor's own interface, input from its idle
// notifications, readable evdev devices when it has none; never from XWayland, which sees only X clients.
class WaylandDesktopSession final : public DesktopSession {
  public:
    //! None when no compositor answers on $WAYLAND_DISPLAY.
    static std::unique_ptr<WaylandDesktopSession> open(const Environment& environment, Console& console,
                                                       Alerts& alerts);
    ~WaylandDesktopSession() override;
    WaylandClient* wayland() override { return client.get(); }

  private:
    WaylandDesktopSession() = default;
    void chooseWorkspace(const Environment& environment, Console& console, Alerts& alerts);
    //! GNOME Shell or KWin, when the session has one; front names what was chosen.
    bool chooseDesktopWorkspace(const Environment& environment, Console& console, Alerts& alerts,
                                std::string& front);
    //! Our extension installed and enabled, with the user's consent asked first.
    bool gnomeExtensionReady(const Environment& environment, Console& console, Alerts& alerts);
    void chooseInput(const Environment& environment);

    // Declared first: destroyed last, after every part that holds proxies of it.
    std::unique_ptr<WaylandClient> client;
    QDBusConnection bus{QString()};
    std::unique_ptr<WaylandIdleNotifier> idleNotifier;
    std::unique_ptr<MutterIdleMonitor> mutterIdle;
    std::string idleProtocol;
};
