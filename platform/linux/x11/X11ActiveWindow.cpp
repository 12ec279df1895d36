/*
 * Answers each activeWindow() call afresh: it makes sure of a connection, reads the active
 * window's id from the root window, then asks that window for its state and place. The atoms are
 * filled in while a connection is set up, so the other reads may run only after ensureConnected()
 * returned true.
 */
#include "platform/linux/x11/X11ActiveWindow.h"

#include <utility>

X11ActiveWindow::X11ActiveWindow(std::optional<std::string> displayName) : x11(std::move(displayName)) {}

X11ActiveWindow::~X11ActiveWindow() = default;

bool X11ActiveWindow::ensureConnected() {
    return x11.ensureConnected([this] {
        activeAtom = x11.internAtom("_NET_ACTIVE_WINDOW");
        stateAtom = x11.internAtom("_NET_WM_STATE");
        fullscreenAtom = x11.internAtom("_NET_WM_STATE_FULLSCREEN");
        return activeAtom != XCB_NONE && stateAtom != XCB_NONE && fullscreenAtom != XCB_NONE;
    });
}

std::optional<xcb_window_t> X11ActiveWindow::active() {
    auto cookie = xcb_get_property(x11.get(), 0, x11.root(), activeAtom, XCB_ATOM_WINDOW, 0, 1);
    auto reply = x11.await<xcb_get_property_reply_t>(cookie.sequence);
    // An unset property, or one of another type, comes back without a value, so the length is
    // checked before four bytes are read as an id.
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    return window == XCB_NONE ? std::nullopt : std::optional(window);
}

bool X11ActiveWindow::isFullscreen(xcb_window_t window) {
    auto cookie = xcb_get_property(x11.get(), 0, window, stateAtom, XCB_ATOM_ATOM, 0, 64);
    auto reply = x11.await<xcb_get_property_reply_t>(cookie.sequence);
    if (!reply) {
        return false;
    }
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
    int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == fullscreenAtom) {
            return true;
        }
    }
    return false;
}

std::optional<Screens::Rect> X11ActiveWindow::frame(xcb_window_t window) {
    auto geometryCookie = xcb_get_geometry(x11.get(), window);
    // Geometry is relative to the parent, which need not be the root, so the window's corner (0,
    // 0) is translated to root coordinates. Both requests go out before either wait, which saves a
    // round trip.
    auto placeCookie = xcb_translate_coordinates(x11.get(), window, x11.root(), 0, 0);
    auto geometry = x11.await<xcb_get_geometry_reply_t>(geometryCookie.sequence);
    auto place = x11.await<xcb_translate_coordinates_reply_t>(placeCookie.sequence);
    if (!geometry || !place) {
        return std::nullopt;
    }
    return Screens::Rect{place->dst_x, place->dst_y, geometry->width, geometry->height};
}

std::optional<ActiveWindow::Window> X11ActiveWindow::activeWindow() {
    if (!ensureConnected()) {
        return std::nullopt;
    }
    auto window = active();
    if (!window) {
        return std::nullopt;
    }
    // A window that closes after active() still gives a Window, not fullscreen and without a
    // frame.
    return Window{isFullscreen(*window), frame(*window)};
}
