/*
 * Binds one of two Wayland idle protocols and forwards its idle and resumed events to
 * IdleInputMonitors. The constructor tries the ext notifier first and the KDE manager only when
 * that bind gives null. It registers a listener with this object's address as data, and the static
 * callbacks cast that pointer back, so the object must not move while events can arrive.
 */
#include "platform/linux/input/idle/WaylandIdleNotifier.h"

#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

namespace {

// libwayland keeps only the pointer to a listener table, so the tables must outlive the proxies
// that use them.
const ext_idle_notification_v1_listener extListener = {.idled = &WaylandIdleNotifier::idled,
                                                       .resumed = &WaylandIdleNotifier::resumed};
const org_kde_kwin_idle_timeout_listener kdeListener = {.idle = &WaylandIdleNotifier::kdeIdle,
                                                        .resumed = &WaylandIdleNotifier::kdeResumed};

}  // namespace

WaylandIdleNotifier::WaylandIdleNotifier(WaylandClient& client, IdleInputMonitors& monitors)
    : monitors(monitors) {
    // Both protocols report on a seat. Without one nothing is bound and protocol stays empty,
    // which isWatching() reads as not watching.
    wl_seat* seat = client.seat();
    if (seat == nullptr) {
        return;
    }
    // Both requests take the timeout in milliseconds, here 250.
    auto timeout = static_cast<std::uint32_t>(IdleInputMonitors::idleTimeout.count());
    if (auto* ext = static_cast<ext_idle_notifier_v1*>(client.bind(ext_idle_notifier_v1_interface, 2))) {
        notifier = ext;
        // Version 2's input idleness is what we want: an idle inhibitor (a video player) does not hold it.
        bool inputOnly = ext_idle_notifier_v1_get_version(ext) >=
                         EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION;
        // A request newer than the bound version is a protocol error, so the choice follows the
        // version actually bound.
        notification = inputOnly ? ext_idle_notifier_v1_get_input_idle_notification(ext, timeout, seat)
                                 : ext_idle_notifier_v1_get_idle_notification(ext, timeout, seat);
        ext_idle_notification_v1_add_listener(notification, &extListener, this);
        protocol = std::string(ext_idle_notifier_v1_interface.name) + (inputOnly ? " (input idle)" : "");
    } else if (auto* kde = static_cast<org_kde_kwin_idle*>(client.bind(org_kde_kwin_idle_interface, 1))) {
        kdeIdleManager = kde;
        kdeTimeout = org_kde_kwin_idle_get_idle_timeout(kde, seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(kdeTimeout, &kdeListener, this);
        protocol = org_kde_kwin_idle_interface.name;
    }
    if (!protocol.empty()) {
        // Captures the monitors and not this object, so the callback does not depend on the
        // notifier still being alive.
        client.onLost([&monitors] { monitors.stop(); });
        client.roundtrip();
    }
}

WaylandIdleNotifier::~WaylandIdleNotifier() {
    // A notification exists only if its notifier was bound, so one check covers both; the child is
    // destroyed before its parent.
    if (notification != nullptr) {
        ext_idle_notification_v1_destroy(notification);
        ext_idle_notifier_v1_destroy(static_cast<ext_idle_notifier_v1*>(notifier));
    }
    if (kdeTimeout != nullptr) {
        org_kde_kwin_idle_timeout_release(kdeTimeout);
        org_kde_kwin_idle_destroy(static_cast<org_kde_kwin_idle*>(kdeIdleManager));
    }
}

void WaylandIdleNotifier::idled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleNotifier*>(data)->monitors.idled();
}

void WaylandIdleNotifier::resumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleNotifier*>(data)->monitors.resumed();
}

void WaylandIdleNotifier::kdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleNotifier*>(data)->monitors.idled();
}

void WaylandIdleNotifier::kdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleNotifier*>(data)->monitors.resumed();
}
