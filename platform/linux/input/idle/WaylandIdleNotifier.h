#pragma once

#include <string>

#include "platform/linux/common/wayland/WaylandClient.h"
#include "platform/linux/input/idle/IdleInputMonitors.h"

struct ext_idle_notification_v1;
struct org_kde_kwin_idle_timeout;

// Tells the idle input monitors when the compositor counts the seat idle and when input comes back:
// ext_idle_notifier_v1 where offered (version 2's input idleness, which idle inhibitors do not hold, where
// the compositor has it), else KDE's org_kde_kwin_idle. All count all input, pointer motion included; an
// idle inhibitor (a video player) holds the others.
class WaylandIdleNotifier {
  public:
    //! Nothing is watched when the compositor offers neither protocol or no seat.
    WaylandIdleNotifier(WaylandClient& client, IdleInputMonitors& monitors);
    ~WaylandIdleNotifier();
    WaylandIdleNotifier(const WaylandIdleNotifier&) = delete;
    WaylandIdleNotifier& operator=(const WaylandIdleNotifier&) = delete;

    bool isWatching() const { return !protocol.empty(); }
    //! The protocol in use, empty when none.
    const std::string& protocolName() const { return protocol; }

    static void idled(void* data, ext_idle_notification_v1*);
    static void resumed(void* data, ext_idle_notification_v1*);
    static void kdeIdle(void* data, org_kde_kwin_idle_timeout*);
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout*);

  private:
    IdleInputMonitors& monitors;
    std::string protocol;
    void* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    void* kdeIdleManager = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
};
