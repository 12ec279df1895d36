#pragma once

#include <QTimer>
#include <chrono>

#include "platform/InputMonitors.h"
#include "platform/linux/input/InputMonitorRegistry.h"

// Key events made from a source that only tells when all input went idle and when it came back (the
// Wayland idle protocols, Mutter's idle monitor). While input is active a key event goes out every
// heartbeat, so the last one stands within the idle timeout of the last real input; the first input
// after idleness is a key event too, which ends a running wait.
class IdleInputMonitors final : public InputMonitors {
  public:
    //! The silence after which the source should report idleness.
    static constexpr std::chrono::milliseconds idleTimeout{250};
    static constexpr std::chrono::milliseconds heartbeat{200};

    IdleInputMonitors();

    //! Input was silent for idleTimeout.
    void idled();
    //! Input came back after idled.
    void resumed();
    //! The source went away: no more events; monitors stay installed.
    void stop();

    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override;

  private:
    InputMonitorRegistry registry;
    QTimer beat;
    bool stopped = false;
};
