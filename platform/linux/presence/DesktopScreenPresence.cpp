/*
 * Folds the screen saver, the monitors' power and the session lock into one published value, and
 * keeps a separate published value for each window asked about. The constructor reads the starting
 * state, then a native event filter on Qt's own X connection brings the later changes, while lock
 * changes come through a subscription. Screen saver events lead straight to update(); window
 * events lead to a deferred updateCoverage(). The X queries wait for their replies, so each
 * reading blocks the calling thread for its round trips.
 */
#include "platform/linux/presence/DesktopScreenPresence.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include "base/WeakCallback.h"
#include "platform/linux/common/x11/X11Connection.h"

DesktopScreenPresence::DesktopScreenPresence(const QString& sessionBusAddress,
                                             const QString& systemBusAddress)
    : lock(sessionBusAddress, systemBusAddress) {
    lockSubscription = lock.locked.subscribe([this](bool) { update(); });
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        connection = x11->connection();
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        watchScreenSaver();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    // seen starts out true, so a screen already blanked at startup is published here. The lock's
    // answers arrive later over D-Bus and come in through the subscription.
    update();
}

DesktopScreenPresence::~DesktopScreenPresence() {
    // The application object may already be gone at shutdown, and then there is nothing to remove
    // the filter from.
    if (connection && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void DesktopScreenPresence::watchScreenSaver() {
    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (saver && saver->present) {
        // The server assigns an extension's event numbers at run time, so the base is kept and
        // nativeEventFilter adds the notify offset to it.
        screenSaverEvent = saver->first_event;
        xcb_screensaver_select_input(connection, root,
                                     XCB_SCREENSAVER_EVENT_NOTIFY_MASK | XCB_SCREENSAVER_EVENT_CYCLE_MASK);
        // Events tell only of changes from here on, so a screen saver that is already running has
        // to be asked for.
        auto info = X11Connection::owned(xcb_screensaver_query_info_reply(
            connection, xcb_screensaver_query_info(connection, root), nullptr));
        saverOn = info && info->state == XCB_SCREENSAVER_STATE_ON;
    }
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(connection, &xcb_dpms_id);
    hasDpms = dpms && dpms->present;
    dpmsOff = !monitorsOn();
}

bool DesktopScreenPresence::monitorsOn() {
    if (!hasDpms) {
        return true;
    }
    auto info = X11Connection::owned(xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr));
    // No reply, or DPMS present but disabled, counts as monitors on, so missing information does
    // not make the screen unseen. Standby, suspend and off all count as not on.
    return !info || !info->state || info->power_level == XCB_DPMS_DPMS_MODE_ON;
}

Published<bool>& DesktopScreenPresence::windowCovered(std::uint64_t window) {
    // A second call for the same window returns the same object without asking X again. Entries
    // are not erased, so the returned reference lasts as long as this object.
    auto [entry, added] = covered.try_emplace(window, std::make_unique<Published<bool>>(false));
    if (added && connection) {
        if (!watchingStack) {
            // Every window's moves, restacking, mapping and unmapping on the screen.
            std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            watchingStack = true;
        }
        entry->second->set(isCovered(static_cast<xcb_window_t>(window)));
    }
    return *entry->second;
}

bool DesktopScreenPresence::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event that a client sent with SendEvent. Masking it off lets both kinds
    // match: 0x96 (150) becomes 0x16 (22), a ConfigureNotify.
    std::uint8_t type = event->response_type & 0x7f;
    if (screenSaverEvent != 0 && type == screenSaverEvent + XCB_SCREENSAVER_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event);
        saverOn = notify->state == XCB_SCREENSAVER_STATE_ON || notify->state == XCB_SCREENSAVER_STATE_CYCLE;
        dpmsOff = !monitorsOn();
        update();
    } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY ||
               type == XCB_DESTROY_NOTIFY || type == XCB_CIRCULATE_NOTIFY) {
        // The event's window field comes first in each: the parent the change happened under.
        const auto* changed = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // Only changes to the root's direct children matter, as those are what is stacked on the
        // screen. Qt's windows also get such events about themselves, with their own id in this
        // field, and these are passed over.
        if (changed->event == root && !coverageDue) {
            // A drag sends a stream of them: one reading for all that came in together.
            coverageDue = true;
            // The zero timer fires once control is back in the event loop. The flag is cleared
            // before the reading, so a later event can schedule another. The timer's context is
            // qApp, so destroying this object does not cancel it; hence the weak pointer to alive.
            QTimer::singleShot(0, qApp, whileAlive(std::weak_ptr<bool>(alive), [this] {
                                   coverageDue = false;
                                   updateCoverage();
                               }));
        }
    }
    // Qt may want the events too.
    return false;
}

void DesktopScreenPresence::updateCoverage() {
    for (auto& [window, isCoveredNow] : covered) {
        bool now = isCovered(static_cast<xcb_window_t>(window));
        if (now != isCoveredNow->get()) {
            isCoveredNow->set(now);
        }
    }
}

// Climbs from parent to parent until it meets a window whose parent is the root. For a client
// inside a frame the first pass moves to the frame and the second returns it; an unframed window
// is returned on the first pass. The depth limit bounds the number of round trips.
xcb_window_t DesktopScreenPresence::topLevelOf(xcb_window_t window) {
    // A window manager's frame holds the window: the frame is what is stacked among the others.
    for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE; ++depth) {
        auto tree = X11Connection::owned(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) {
            return XCB_WINDOW_NONE;
        }
        if (tree->parent == root) {
            return window;
        }
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

bool DesktopScreenPresence::isCovered(xcb_window_t window) {
    auto own = X11Connection::owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    // A window that no longer exists or is not viewable counts as not covered.
    if (!own || own->map_state != XCB_MAP_STATE_VIEWABLE) {
        return false;
    }
    xcb_window_t top = topLevelOf(window);
    auto area = X11Connection::owned(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The geometry of a framed window is relative to its frame, so its origin is translated to the
    // root's coordinates. The windows above are children of the root and need no translation.
    auto at = X11Connection::owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    auto tree =
        X11Connection::owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (top == XCB_WINDOW_NONE || !area || !at || !tree) {
        return false;
    }
    QRegion uncovered(at->dst_x, at->dst_y, area->width, area->height);
    // Children come bottom to top: what lies above the window's own top level covers it.
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    int count = xcb_query_tree_children_length(tree.get());
    // If the top level has left the list since it was looked up, find returns the end, index
    // equals count and nothing is subtracted, so the answer is not covered.
    int index = static_cast<int>(std::find(children, children + count, top) - children);
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> asked;
    // All requests go out before the first reply is read, so many windows cost about one round
    // trip instead of two each.
    for (int i = index + 1; i < count; ++i) {
        asked.emplace_back(xcb_get_window_attributes(connection, children[i]),
                           xcb_get_geometry(connection, children[i]));
    }
    for (auto [attributesCookie, geometryCookie] : asked) {
        auto attributes =
            X11Connection::owned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
        auto geometry = X11Connection::owned(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
        // Input-only windows draw nothing and so hide nothing. A window destroyed since the list
        // was read gives no reply and is skipped too.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            // X gives the position of the border's outer corner but the size without the border: a
            // window 100 wide with a border of 2 covers 104.
            int border = geometry->border_width;
            uncovered -= QRegion(geometry->x, geometry->y, geometry->width + 2 * border,
                                 geometry->height + 2 * border);
        }
    }
    // Several windows can cover it together: an 800 by 600 window under two of 400 by 600 side by
    // side leaves nothing, while a strip one pixel wide left over makes this false.
    return uncovered.isEmpty();
}

void DesktopScreenPresence::update() {
    bool now = !saverOn && !dpmsOff && !lock.locked.get();
    if (now != seen.get()) {
        seen = now;
    }
}
