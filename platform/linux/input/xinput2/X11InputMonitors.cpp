/*
 * Observes raw key and button events through XInput on an xcb connection of its own. The
 * constructor connects, checks the extension, selects the events on the root window and only then
 * creates the socket notifier, so a notifier that is not null marks success. When the socket
 * becomes readable, drain() empties xcb's queue and handle() turns the matching events into
 * registry deliveries. A failed step closes the connection and leaves it null.
 */
#include "platform/linux/input/xinput2/X11InputMonitors.h"

#include <cstdlib>
#include <memory>
#include <xcb/xinput.h>

namespace {

// xcb allocates replies and events with malloc, so they must be released with free and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connectTo(const std::optional<std::string>& displayName, int* screen) {
    if (!displayName || displayName->empty()) {
        return nullptr;
    }
    xcb_connection_t* connection = xcb_connect(displayName->c_str(), screen);
    // xcb_connect does not return null on failure: it gives an object that carries the error and
    // still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

bool speaksXInput22(xcb_connection_t* connection) {
    // This data belongs to xcb's cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (extension == nullptr || !extension->present) {
        return false;
    }
    XReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    // A null reply means the query failed. Versions 2.2, 2.4 and 3.0 pass, 2.1 does not.
    return version &&
           (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
}

xcb_window_t rootOf(xcb_connection_t* connection, int screen) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screen 0 takes no step, screen 2 takes two.
    for (int i = 0; i < screen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    return it.data->root;
}

}  // namespace

bool X11InputMonitors::canObserveKeys(const std::optional<std::string>& displayName) {
    int screen = 0;
    // The probe uses a temporary connection and selects no events on it.
    xcb_connection_t* connection = connectTo(displayName, &screen);
    if (connection == nullptr) {
        return false;
    }
    bool speaks = speaksXInput22(connection);
    xcb_disconnect(connection);
    return speaks;
}

X11InputMonitors::X11InputMonitors(const std::optional<std::string>& displayName) {
    int screen = 0;
    connection = connectTo(displayName, &screen);
    if (connection == nullptr) {
        return;
    }
    if (!speaksXInput22(connection)) {
        xcb_disconnect(connection);
        connection = nullptr;
        return;
    }
    // The server assigns this number at run time; handle() needs it to recognise the extension's
    // events.
    xinputOpcode = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
    // The request expects the header with its mask words directly behind it. The header announces
    // one word, and bits is that word, so a pointer to head covers both.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // The checked request waits for the server's verdict, so a refusal is known here and does not
    // turn up later among the events.
    XReply<xcb_generic_error_t> error(xcb_request_check(
        connection,
        xcb_input_xi_select_events_checked(connection, rootOf(connection, screen), 1, &selection.head)));
    if (error) {
        xcb_disconnect(connection);
        connection = nullptr;
        return;
    }
    notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(notifier.data(), &QSocketNotifier::activated, notifier.data(), [this] { drain(); });
    drain();  // the check above may have read events into xcb's buffer already
}

X11InputMonitors::~X11InputMonitors() {
    // The notifier goes first, so that it does not watch a descriptor that is already closed.
    delete notifier.data();
    if (connection != nullptr) {
        xcb_disconnect(connection);
    }
}

std::optional<InputMonitors::Handle> X11InputMonitors::addGlobalMonitor(std::uint64_t mask, Handler handler) {
    if (!isAvailable()) {
        return std::nullopt;
    }
    return registry.add(mask, std::move(handler));
}

void X11InputMonitors::removeMonitor(Handle handle) {
    registry.remove(handle);
}

void X11InputMonitors::drain() {
    // One read of the socket can bring in several events, and those left in xcb's queue would not
    // make the socket readable again, so the loop runs until the queue is empty. Null also comes
    // back when the connection failed, hence the check after it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        XReply<xcb_generic_event_t> owned(event);
        handle(event);
    }
    if (xcb_connection_has_error(connection) && notifier) {
        // The server is gone, and with it the session: nothing will arrive any more.
        notifier->setEnabled(false);
    }
}

void X11InputMonitors::handle(xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client, so it is masked off before the
    // comparison.
    if ((event->response_type & 0x7F) != XCB_GE_GENERIC) {
        return;
    }
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    // Extensions share the generic event type, and event_type has a meaning only within its own
    // extension.
    if (generic->extension != xinputOpcode) {
        return;
    }
    switch (generic->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            registry.deliver(EventMask::keyDown);
            break;
        case XCB_INPUT_RAW_KEY_RELEASE:
            registry.deliver(EventMask::keyUp);
            break;
        case XCB_INPUT_RAW_BUTTON_PRESS: {
            // Buttons 4 to 7 are the wheel's steps up, down, left and right.
            auto button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail;
            if (button >= 4 && button <= 7) {
                registry.deliver(EventMask::scrollWheel);
            }
            break;
        }
        default:
            break;
    }
}
