/*
 * Opens an X connection of its own, has XFixes announce owner changes of the tray selection, and
 * lets a Qt socket notifier feed those events to drain(). The constructor subscribes first and
 * only then looks for a present owner, so a tray starting in between is caught by one or the
 * other. Both paths call stop() before the callback and give up once the connection is gone, which
 * keeps the report to a single one.
 */
#include "platform/linux/tray/XEmbedTrayWatcher.h"

#include <cstdlib>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

XEmbedTrayWatcher::XEmbedTrayWatcher(std::function<void()> onTrayAppeared)
    : onTrayAppeared(std::move(onTrayAppeared)) {
    int screen = 0;
    connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even on failure, and that object still has to be disconnected,
    // so the error path goes through stop() too.
    if (xcb_connection_has_error(connection) || !subscribe(screen)) {
        stop();
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { drain(); });
    // A tray that took the selection before the subscription is seen here.
    if (trayHasOwner()) {
        // Queued so that the callback never runs inside the constructor. An event may report the
        // tray before this runs; the null connection then tells that the work is done.
        QMetaObject::invokeMethod(
            &context,
            [this] {
                if (connection) {
                    stop();
                    this->onTrayAppeared();
                }
            },
            Qt::QueuedConnection);
    }
}

XEmbedTrayWatcher::~XEmbedTrayWatcher() {
    stop();
    notifier.reset();
}

bool XEmbedTrayWatcher::subscribe(int screen) {
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        return false;
    }
    // The server assigns extension event numbers at run time, so drain() needs this base to
    // recognise the notification.
    xfixesEventBase = xfixes->first_event;
    // XFixes expects a client to negotiate the version before its other requests. The answer
    // itself is not used.
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr);
    std::free(version);

    std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // The 0 creates the atom if it does not exist yet, so the selection can be watched before any
    // tray has run. Screen 0 gives _NET_SYSTEM_TRAY_S0.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (!atom) {
        return false;
    }
    selection = atom->atom;
    std::free(atom);

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (!screens.rem) {
        return false;
    }
    xcb_void_cookie_t cookie = xcb_xfixes_select_selection_input_checked(
        connection, screens.data->root, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The checked request brings its error back here instead of into the event queue. After the
    // free, the pointer is only compared with null.
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

bool XEmbedTrayWatcher::trayHasOwner() {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void XEmbedTrayWatcher::drain() {
    bool appeared = false;
    // Empties the whole queue: xcb may have read several events from the socket at once, and those
    // left in its memory would not wake the notifier again.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        // The top bit marks events sent by another client and is masked off before comparing. An
        // owner of XCB_NONE means a tray left, which is no reason to report.
        if ((event->response_type & 0x7f) == xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            appeared = appeared || (notify->selection == selection && notify->owner != XCB_NONE);
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection)) {
        stop();
        return;
    }
    if (appeared) {
        stop();
        onTrayAppeared();
    }
}

// Disables the notifier before closing the connection, so Qt does not poll a closed descriptor. A
// second call finds the connection null and changes nothing.
void XEmbedTrayWatcher::stop() {
    // The notifier may be the sender of the signal being handled: it lives on, disabled, until the end.
    if (notifier) {
        notifier->setEnabled(false);
    }
    if (connection) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}
