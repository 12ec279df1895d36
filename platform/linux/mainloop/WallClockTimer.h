#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "platform/MainLoop.h"
#include "platform/Timer.h"

// A one-shot timer on the wall clock: a CLOCK_REALTIME timerfd with an absolute deadline, so it fires at
// its wall-clock time also after a suspend or a clock change, watched by the Qt loop.
class WallClockTimer final : public Timer {
  public:
    WallClockTimer(QObject& context, Instant deadline, MainLoop::Task action);
    ~WallClockTimer() override;
    WallClockTimer(const WallClockTimer&) = delete;
    WallClockTimer& operator=(const WallClockTimer&) = delete;

    void invalidate() override;
    bool isValid() const override;

  private:
    struct State {
        bool valid = true;
        int fd = -1;
        Instant deadline;
        MainLoop::Task action;
    };

    static bool arm(const State& state);
    static void onReadable(const std::shared_ptr<State>& state, QSocketNotifier* notifier);

    QPointer<QSocketNotifier> notifier;  // owned by the context, gone once the loop is
    std::shared_ptr<State> state;
};
