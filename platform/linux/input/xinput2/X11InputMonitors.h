#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <optional>
#include <string>
#include <xcb/xcb.h>

#include "platform/InputMonitors.h"
#include "platform/linux/input/InputMonitorRegistry.h"

// Global key and scroll events from XInput 2.2 raw events on the root window of a connection of its
// own, read on the main thread when the connection's socket is readable. Which key was pressed is
// never looked at.
class X11InputMonitors final : public InputMonitors {
  public:
    //! Connects to the display; without a server or XInput 2.2 every monitor is refused.
    explicit X11InputMonitors(const std::optional<std::string>& displayName);
    ~X11InputMonitors() override;
    X11InputMonitors(const X11InputMonitors&) = delete;
    X11InputMonitors& operator=(const X11InputMonitors&) = delete;

    //! True when the display speaks XInput 2.2, so raw key events can be observed.
    static bool canObserveKeys(const std::optional<std::string>& displayName);

    bool isAvailable() const { return notifier != nullptr; }
    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override;

  private:
    void drain();
    void handle(xcb_generic_event_t* event);

    xcb_connection_t* connection = nullptr;
    std::uint8_t xinputOpcode = 0;
    QPointer<QSocketNotifier> notifier;
    InputMonitorRegistry registry;
};
