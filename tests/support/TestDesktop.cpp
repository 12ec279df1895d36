/*
 * Acts as a second X client beside the program under test, changing windows and root properties
 * and faking input on the display it is given. The constructor finds the root window and the
 * active-window atom, which the later calls rely on, so isConnected() must be true before any of
 * them is used. Public calls that change something end in sync(), so the server has handled the
 * change when they return.
 */
#include "tests/support/TestDesktop.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xtest.h>

TestDesktop::TestDesktop(const std::string& display) {
    int screen = 0;
    connection = xcb_connect(display.c_str(), &screen);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that object still has to be
        // released. The null pointer then marks the failure for isConnected() and the destructor.
        xcb_disconnect(connection);
        connection = nullptr;
        return;
    }
    // The display string may name a screen: for ":5.1" the number is 1 and the iterator steps
    // once, to the second root.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen; ++i) {
        xcb_screen_next(&it);
    }
    root = it.data->root;
    const char* name = "_NET_ACTIVE_WINDOW";
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    activeWindowAtom = atom->atom;
    std::free(atom);
}

TestDesktop::~TestDesktop() {
    if (connection != nullptr) {
        xcb_disconnect(connection);
    }
}

xcb_window_t TestDesktop::createWindow(std::string_view instance, std::string_view wmClass) {
    xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (!instance.empty() || !wmClass.empty()) {
        // WM_CLASS is two strings, each ended by a zero byte: "xterm" and "XTerm" give 12 bytes,
        // both zeros counted.
        std::string value = std::string(instance) + '\0' + std::string(wmClass) + '\0';
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(value.size()), value.data());
    }
    xcb_map_window(connection, window);
    sync();
    return window;
}

void TestDesktop::destroyWindow(xcb_window_t window) {
    xcb_destroy_window(connection, window);
    sync();
}

xcb_atom_t TestDesktop::atom(std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    xcb_atom_t result = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

void TestDesktop::setTextProperty(xcb_window_t window, std::string_view name, std::string_view value) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(name), atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
    sync();
}

void TestDesktop::setActiveWindow(xcb_window_t window) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindowAtom, XCB_ATOM_WINDOW, 32, 1,
                        &window);
    sync();
}

void TestDesktop::setActiveWindowOfType(xcb_atom_t type, std::uint8_t format, xcb_window_t window) {
    // The window's four bytes, counted in units of the format.
    std::uint32_t length = sizeof window * 8 / format;
    // Format 32 gives a length of 1, format 16 gives 2 and format 8 gives 4, so exactly the four
    // bytes of the id are read.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindowAtom, type, format, length,
                        &window);
    sync();
}

void TestDesktop::clearActiveWindow() {
    xcb_delete_property(connection, root, activeWindowAtom);
    sync();
}

void TestDesktop::sendKey(bool press) {
    constexpr std::uint8_t keycode = 38;  // a letter key in every default keymap
    xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root,
                        0, 0, 0);
    sync();
}

void TestDesktop::clickButton(std::uint8_t button) {
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, 0);
    sync();
}

void TestDesktop::sync() {
    // The server handles one client's requests in order, so the reply to this harmless question
    // proves the earlier ones are done. Its content is not used.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
