/*
 * The deadline is given to the kernel as an absolute time, and a socket notifier reports when the
 * descriptor becomes readable. The callbacks hold the shared state only weakly, so destroying the
 * timer cancels the action even if an event is still on its way. Reading the descriptor tells an
 * expiry from a change of the clock, which arms the same deadline again.
 */
#include "platform/linux/mainloop/WallClockTimer.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

#include "base/WeakCallback.h"

WallClockTimer::WallClockTimer(QObject& context, Instant deadline, MainLoop::Task action)
    : state(std::make_shared<State>()) {
    state->deadline = deadline;
    state->action = std::move(action);
    state->fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (state->fd < 0 || !arm(*state)) {
        // Without a timerfd (never seen on Linux) fall back to Qt's monotonic timer for the distance.
        if (state->fd >= 0) {
            close(state->fd);
            // Resetting the descriptor keeps invalidate() from closing the same number a second
            // time.
            state->fd = -1;
        }
        auto delay =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now());
        QTimer::singleShot(std::max(delay, std::chrono::milliseconds(0)), Qt::PreciseTimer, &context,
                           whileAlive(std::weak_ptr(state), [](State& locked) {
                               if (locked.valid) {
                                   locked.valid = false;
                                   locked.action();
                               }
                           }));
        return;
    }
    notifier = new QSocketNotifier(state->fd, QSocketNotifier::Read, &context);
    // The notifier is also the connection's context, so the raw pointer is valid whenever the
    // lambda runs.
    QObject::connect(notifier.data(), &QSocketNotifier::activated, notifier.data(),
                     [weak = std::weak_ptr(state), n = notifier.data()] {
                         if (auto locked = weak.lock()) {
                             onReadable(locked, n);
                         }
                     });
}

WallClockTimer::~WallClockTimer() {
    invalidate();
}

bool WallClockTimer::arm(const State& state) {
    auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(state.deadline.time_since_epoch());
    itimerspec spec{};
    if (sinceEpoch.count() > 0) {
        // A deadline 1,500,000,000 ns after the epoch splits into 1 s and 500,000,000 ns; the
        // nanosecond field must stay below one second.
        spec.it_value.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
        spec.it_value.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
    } else {
        spec.it_value.tv_nsec = 1;  // a zero value would disarm; any past deadline fires at once
    }
    return timerfd_settime(state.fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void WallClockTimer::onReadable(const std::shared_ptr<State>& state, QSocketNotifier* notifier) {
    std::uint64_t expirations = 0;
    // The descriptor is non-blocking, so a wake-up with nothing to read returns here instead of
    // stalling the loop.
    ssize_t got = read(state->fd, &expirations, sizeof expirations);
    if (got < 0) {
        if (errno == ECANCELED) {
            // The wall clock was set: arm again; a deadline now in the past fires at once.
            arm(*state);
        }
        return;
    }
    if (!state->valid) {
        return;
    }
    // Cleared before the action runs, so isValid() is already false inside it and the action
    // cannot run twice.
    state->valid = false;
    notifier->setEnabled(false);
    // The action may destroy the timer; this reference keeps the function object alive until it
    // returns.
    auto keep = state;
    keep->action();
}

void WallClockTimer::invalidate() {
    state->valid = false;
    if (notifier) {
        // The notifier must stop before the descriptor is closed, or Qt would watch a number the
        // system may reuse. Deletion is deferred because this can run inside the notifier's own
        // signal.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier.clear();
    }
    if (state->fd >= 0) {
        close(state->fd);
        state->fd = -1;
    }
}

bool WallClockTimer::isValid() const {
    return state->valid;
}
