/*
 * Holds one xcb connection that ensureConnected() makes, checks and replaces, and waits for
 * replies with a deadline. Callers go through ensureConnected() before sending requests, then hand
 * a request's sequence number to awaitReply(), which flushes and polls until an answer, an error
 * or the timeout. The atoms and the root window belong to the current connection, which is why the
 * set-up runs again on each new one.
 */
#include "platform/linux/common/x11/X11Connection.h"

#include <cstring>
#include <poll.h>
#include <utility>
#include <xcb/xcbext.h>

namespace {

// Two round trips answer a lookup in well under a millisecond; a server that takes this long is stuck,
// and the poll must not stall the main thread for it.
constexpr auto replyTimeout = std::chrono::milliseconds(100);
constexpr auto reconnectInterval = std::chrono::seconds(2);

}  // namespace

X11Connection::X11Connection(std::optional<std::string> displayName) : displayName(std::move(displayName)) {}

X11Connection::~X11Connection() {
    disconnect();
}

void X11Connection::disconnect() {
    if (connection != nullptr) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}

bool X11Connection::ensureConnected(const std::function<bool()>& setUp) {
    // xcb keeps a broken connection as a non-null pointer on which all further requests fail, so
    // it has to be dropped first.
    if (connection != nullptr && xcb_connection_has_error(connection)) {
        disconnect();
    }
    if (connection != nullptr) {
        return true;
    }
    if (!displayName || displayName->empty()) {
        return false;
    }
    auto now = Clock::now();
    // Counted from the last attempt, not from the break: after an attempt at 10.0 s, a call at
    // 11.5 s is refused and one at 12.0 s tries again.
    if (lastConnectAttempt && now - *lastConnectAttempt < reconnectInterval) {
        return false;
    }
    lastConnectAttempt = now;
    int screen = 0;
    connection = xcb_connect(displayName->c_str(), &screen);
    // xcb_connect does not return null on failure; even a failed connection must be freed with
    // xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        disconnect();
        return false;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A display of ":0.1" gives screen 1, so one step leads to its root.
    for (int i = 0; i < screen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    rootWindow = it.data->root;
    // The connection is already stored, so the set-up can call internAtom() and get().
    if (!setUp()) {
        disconnect();
        return false;
    }
    return true;
}

void* X11Connection::awaitReply(unsigned int sequence, std::uint8_t* errorCode) {
    // Polling for a reply does not send the request; unflushed, it could wait out the whole
    // timeout.
    xcb_flush(connection);
    const auto deadline = Clock::now() + replyTimeout;
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Asked before waiting on the socket, since the reply may already have been read into
        // xcb's queue.
        if (xcb_poll_for_reply(connection, sequence, &reply, &error) != 0) {
            if (error != nullptr && errorCode != nullptr) {
                *errorCode = error->error_code;
            }
            std::free(error);  // a window gone meanwhile answers with an error: no reply
            return reply;
        }
        if (xcb_connection_has_error(connection)) {
            return nullptr;
        }
        // Rounded up: 0.4 ms left becomes 1 ms, where rounding down would end the wait early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            // Tells xcb to free the late reply when it comes, as nobody will collect it.
            xcb_discard_reply(connection, sequence);
            return nullptr;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        // The result is not needed: after a timeout, a signal or unrelated data the loop checks
        // again, and the deadline ends it.
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

xcb_atom_t X11Connection::internAtom(const char* name) {
    if (connection == nullptr) {
        return XCB_NONE;
    }
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto atom = await<xcb_intern_atom_reply_t>(cookie.sequence);
    return atom ? atom->atom : XCB_NONE;
}
