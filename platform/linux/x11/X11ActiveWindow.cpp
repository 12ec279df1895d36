#include "platform/linux/x11/X11ActiveWindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcbext.h>

namespace {

constexpr auto replyTimeout = std::chrono::milliseconds(100);
constexpr auto reconnectInterval = std::chrono::seconds(2);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace

X11ActiveWindow::X11ActiveWindow(std::optional<std::string> displayName)
    : displayName(std::move(displayName)) {}

X11ActiveWindow::~X11ActiveWindow() {
    disconnect();
}

void X11ActiveWindow::disconnect() {
    if (connection) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}

bool X11ActiveWindow::ensureConnected() {
    if (connection && xcb_connection_has_error(connection)) {
        disconnect();
    }
    if (connection) {
        return true;
    }
    auto now = Clock::now();
    if (!displayName || displayName->empty() ||
        (lastConnectAttempt && now - *lastConnectAttempt < reconnectInterval)) {
        return false;
    }
    lastConnectAttempt = now;
    int screen = 0;
    connection = xcb_connect(displayName->c_str(), &screen);
    if (xcb_connection_has_error(connection)) {
        disconnect();
        return false;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    root = it.data->root;
    activeAtom = atom("_NET_ACTIVE_WINDOW");
    stateAtom = atom("_NET_WM_STATE");
    fullscreenAtom = atom("_NET_WM_STATE_FULLSCREEN");
    if (activeAtom == XCB_NONE || stateAtom == XCB_NONE || fullscreenAtom == XCB_NONE) {
        disconnect();
        return false;
    }
    return true;
}

void* X11ActiveWindow::awaitReply(unsigned int sequence) {
    xcb_flush(connection);
    const auto deadline = Clock::now() + replyTimeout;
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, sequence, &reply, &error) != 0) {
            std::free(error);  // a window gone meanwhile answers with an error
            return reply;
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (xcb_connection_has_error(connection) || left <= std::chrono::milliseconds(0)) {
            if (!xcb_connection_has_error(connection)) {
                xcb_discard_reply(connection, sequence);
            }
            return nullptr;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

xcb_atom_t X11ActiveWindow::atom(const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(static_cast<xcb_intern_atom_reply_t*>(awaitReply(cookie.sequence)));
    return reply ? reply->atom : XCB_NONE;
}

std::optional<xcb_window_t> X11ActiveWindow::active() {
    auto cookie = xcb_get_property(connection, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1);
    Reply<xcb_get_property_reply_t> reply(
        static_cast<xcb_get_property_reply_t*>(awaitReply(cookie.sequence)));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    return window == XCB_NONE ? std::nullopt : std::optional(window);
}

bool X11ActiveWindow::isFullscreen(xcb_window_t window) {
    auto cookie = xcb_get_property(connection, 0, window, stateAtom, XCB_ATOM_ATOM, 0, 64);
    Reply<xcb_get_property_reply_t> reply(
        static_cast<xcb_get_property_reply_t*>(awaitReply(cookie.sequence)));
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
    auto geometryCookie = xcb_get_geometry(connection, window);
    auto placeCookie = xcb_translate_coordinates(connection, window, root, 0, 0);
    Reply<xcb_get_geometry_reply_t> geometry(
        static_cast<xcb_get_geometry_reply_t*>(awaitReply(geometryCookie.sequence)));
    Reply<xcb_translate_coordinates_reply_t> place(
        static_cast<xcb_translate_coordinates_reply_t*>(awaitReply(placeCookie.sequence)));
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
    return Window{isFullscreen(*window), frame(*window)};
}
