#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <xcb/xcb.h>

#include "platform/ActiveWindow.h"
#include "platform/Workspace.h"
#include "platform/linux/common/x11/X11Connection.h"
#include "platform/linux/common/xdg/DesktopEntryIndex.h"

// The frontmost application on X11: the root window's _NET_ACTIVE_WINDOW, that window's WM_CLASS, and the
// names of the matching desktop entry, else the class itself. No active window (0, no property, or a
// window that no longer exists, as some window managers leave it when the last window closes) is no
// application in front. Uses a connection of its own, waits for the server only briefly, and connects
// again later when the connection breaks. What it read stays known until a property-change event on that
// connection says otherwise, so a lookup in a steady desktop asks the server nothing. The same window, with
// whether its _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN and where it is, is the active window.
class X11Workspace final : public Workspace, public ActiveWindow {
  public:
    struct WindowClass {
        std::string instance;
        std::string className;
        //! _GTK_APPLICATION_ID, which GTK applications set: their desktop id without ".desktop".
        std::string applicationId;
    };

    X11Workspace(std::optional<std::string> displayName, DesktopEntryIndex applications);
    //! The display in $DISPLAY, desktop entries from the XDG folders, names in the messages locale.
    static std::unique_ptr<X11Workspace> fromEnvironment(Console& console);
    //! For the active window alone: no desktop entries are read.
    static std::unique_ptr<X11Workspace> activeWindowReader(std::optional<std::string> displayName,
                                                            Console& console);
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    std::optional<std::string> frontmostApplicationName() override;
    FrontmostApplication frontmostApplication() override;
    //! Hands the URL to xdg-open, which picks the user's preferred application.
    bool openURL(const std::string& url) override;

    std::optional<ActiveWindow::Window> activeWindow() override;

    //! The WM_CLASS of the active window; none without an active window, a class or a server.
    std::optional<WindowClass> activeWindowClass();

  private:
    using Clock = std::chrono::steady_clock;

    bool ensureConnected();
    //! On a new connection: the atoms, the root's property changes; nothing known from an earlier one.
    bool setUp();
    //! The active window, XCB_NONE when there is none; none when it cannot be read.
    std::optional<xcb_window_t> activeWindowId();
    bool isFullscreen(xcb_window_t window);
    std::optional<Screens::Rect> frame(xcb_window_t window);
    std::optional<WindowClass> classOf(xcb_window_t window);
    std::optional<WindowClass> readClass(xcb_window_t window);
    //! Forgets what the events queued so far say has changed; never waits.
    void readEvents();
    void watch(xcb_window_t window);
    void selectPropertyChanges(xcb_window_t window, bool select);

    DesktopEntryIndex applications;
    X11Connection x11;
    xcb_atom_t activeWindowAtom = XCB_NONE;
    xcb_atom_t applicationIdAtom = XCB_NONE;
    xcb_atom_t utf8StringAtom = XCB_NONE;
    xcb_atom_t stateAtom = XCB_NONE;
    xcb_atom_t fullscreenAtom = XCB_NONE;
    std::optional<xcb_window_t> knownActive;  // none: ask the server
    xcb_window_t watched = XCB_NONE;          // the window whose class is known or asked for
    std::optional<WindowClass> knownClass;
    bool watchedIsGone = false;  // the active window no longer exists: the last window was closed
    Clock::time_point lastIndexCheck = Clock::now();
};
