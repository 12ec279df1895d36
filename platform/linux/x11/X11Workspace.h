#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <xcb/xcb.h>

#include "platform/Workspace.h"
#include "platform/linux/xdg/DesktopEntryIndex.h"

// The frontmost application on X11: the root window's _NET_ACTIVE_WINDOW, that window's WM_CLASS, and the
// name of the matching desktop entry, else the class itself. Uses a connection of its own, waits for the
// server only briefly, and connects again later when the connection breaks.
class X11Workspace final : public Workspace {
  public:
    struct WindowClass {
        std::string instance;
        std::string className;
    };

    X11Workspace(std::optional<std::string> displayName, DesktopEntryIndex applications);
    //! The display in $DISPLAY, desktop entries from the XDG folders, names in the messages locale.
    static std::unique_ptr<X11Workspace> fromEnvironment();
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    std::optional<std::string> frontmostApplicationName() override;
    //! Hands the URL to xdg-open, which picks the user's preferred application.
    bool openURL(const std::string& url) override;

    //! The WM_CLASS of the active window; none without an active window, a class or a server.
    std::optional<WindowClass> activeWindowClass();

  private:
    using Clock = std::chrono::steady_clock;

    bool ensureConnected();
    void disconnect();
    void* awaitReply(unsigned int sequence);

    std::optional<std::string> displayName;
    DesktopEntryIndex applications;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t activeWindowAtom = XCB_NONE;
    std::optional<Clock::time_point> lastConnectAttempt;
    Clock::time_point lastIndexCheck = Clock::now();
};
