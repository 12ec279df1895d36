#pragma once

#include <optional>
#include <string>
#include <xcb/xcb.h>

#include "platform/ActiveWindow.h"
#include "platform/linux/x11/X11Connection.h"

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
    bool ensureConnected();
    std::optional<xcb_window_t> active();
    bool isFullscreen(xcb_window_t window);
    std::optional<Screens::Rect> frame(xcb_window_t window);

    X11Connection x11;
    xcb_atom_t activeAtom = XCB_NONE;
    xcb_atom_t stateAtom = XCB_NONE;
    xcb_atom_t fullscreenAtom = XCB_NONE;
};
