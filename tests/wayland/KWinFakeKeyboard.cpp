/*
 * Connects to a Wayland compositor, binds its fake input global and turns each call into key,
 * button or pointer requests. The constructor does all the setup, so a failed connection or an
 * absent global leaves the input pointer null, and the later calls then return false. Requests are
 * only queued by libwayland; the roundtrips send them and wait until the compositor has handled
 * them.
 */
#include "tests/wayland/KWinFakeKeyboard.h"

#include <chrono>
#include <cstring>
#include <linux/input-event-codes.h>
#include <thread>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace {

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    // Keyboard key requests exist only from version 4 of the protocol, so an older global is
    // passed over and the pointer behind data stays null.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void withdraw(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener listener = {.global = &announce, .global_remove = &withdraw};

}  // namespace

KWinFakeKeyboard::KWinFakeKeyboard(const std::string& socket) : display(wl_display_connect(socket.c_str())) {
    if (display == nullptr) {
        return;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &input);
    // The registry's globals arrive during this roundtrip, so announce has filled input, if it
    // ever will, before the check below.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    if (input != nullptr) {
        org_kde_kwin_fake_input_authenticate(input, "RepBreak tests", "types keys in a test session");
        wl_display_roundtrip(display);
    }
}

KWinFakeKeyboard::~KWinFakeKeyboard() {
    // The proxy belongs to the connection and has to go before the disconnect.
    if (input != nullptr) {
        org_kde_kwin_fake_input_destroy(input);
    }
    if (display != nullptr) {
        wl_display_disconnect(display);
    }
}

bool KWinFakeKeyboard::type(unsigned keyCode) {
    if (input == nullptr) {
        return false;
    }
    org_kde_kwin_fake_input_keyboard_key(input, keyCode, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input, keyCode, WL_KEYBOARD_KEY_STATE_RELEASED);
    // A negative result means the connection failed, not that a client ignored the key.
    return wl_display_roundtrip(display) >= 0;
}

bool KWinFakeKeyboard::moveTo(double x, double y) {
    if (input == nullptr) {
        return false;
    }
    // Our fake device gives the seat its pointer only now: let clients take it before the pointer moves,
    // and move it onto the point, so that the surface there sees it enter.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // For the point (100, 50) the pointer goes to (92, 42) first, then to (100, 50).
    for (double offset : {8.0, 0.0}) {
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x - offset),
                                                        wl_fixed_from_double(y - offset));
        wl_display_roundtrip(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool KWinFakeKeyboard::hover(double x, double y, std::chrono::milliseconds time) {
    if (!moveTo(x, y)) {
        return false;
    }
    std::this_thread::sleep_for(time);
    return wl_display_roundtrip(display) >= 0;
}

bool KWinFakeKeyboard::click(double x, double y) {
    if (!moveTo(x, y)) {
        return false;
    }
    for (auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        org_kde_kwin_fake_input_button(input, BTN_LEFT, state);
        wl_display_roundtrip(display);
    }
    return wl_display_roundtrip(display) >= 0;
}
