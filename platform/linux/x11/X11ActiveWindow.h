#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <xcb/xcb.h>

#include "platform/ActiveWindow.h"

// The active window on X11: the root window's _NET_ACTIVE_WINDOW, whether its _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN, and where it is on the root window. A connection of its own, replies awaited
// only briefly, a new connection after a broken one.
class X11ActiveWindow final : public ActiveWindow {
  public:
    explicit X11ActiveWindow(std::optional<std::string> displayName);
    ~X11ActiveWindow() override;
    X11ActiveWindow(const X11ActiveWindow&) = delete;
    X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

    std::optional<Window> activeWindow() override;

  private:
    using Clock = std::chrono::steady_clock;
    bool ensureConnected();
    void disconnect();
    void* awaitReply(unsigned int sequence);
    xcb_atom_t atom(const char* name);
    std::optional<xcb_window_t> active();
    bool isFullscreen(xcb_window_t window);
    std::optional<Screens::Rect> frame(xcb_window_t window);

    std::optional<std::string> displayName;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t activeAtom = XCB_NONE;
    xcb_atom_t stateAtom = XCB_NONE;
    xcb_atom_t fullscreenAtom = XCB_NONE;
    std::optional<Clock::time_point> lastConnectAttempt;
};
