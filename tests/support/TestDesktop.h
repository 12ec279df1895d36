#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

// The test's own client of an X server: makes windows with a WM_CLASS, plays the window manager by
// setting _NET_ACTIVE_WINDOW on the root, and sends input through XTEST.
class TestDesktop {
  public:
    explicit TestDesktop(const std::string& display);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    bool isConnected() const { return connection != nullptr; }
    //! A mapped window; an empty instance and class leave WM_CLASS unset.
    xcb_window_t createWindow(std::string_view instance, std::string_view wmClass);
    void destroyWindow(xcb_window_t window);
    //! Sets a UTF8_STRING property, as GTK sets _GTK_APPLICATION_ID.
    void setTextProperty(xcb_window_t window, std::string_view name, std::string_view value);
    //! XCB_NONE sets the property to no window; clearActiveWindow() deletes it.
    void setActiveWindow(xcb_window_t window);
    void clearActiveWindow();
    //! _NET_ACTIVE_WINDOW as a faulty window manager may set it: of another type or format.
    void setActiveWindowOfType(xcb_atom_t type, std::uint8_t format, xcb_window_t window);
    void sendKey(bool press);
    //! A press and release of a pointer button; 4 to 7 are wheel steps.
    void clickButton(std::uint8_t button);
    //! Waits until the server has handled everything sent so far.
    void sync();

  private:
    xcb_atom_t atom(std::string_view name);

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t activeWindowAtom = XCB_NONE;
};
