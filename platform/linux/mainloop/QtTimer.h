#pragma once

#include <QPointer>
#include <QTimer>
#include <memory>

#include "platform/MainLoop.h"
#include "platform/Timer.h"

// A monotonic timer on a QTimer of the loop's context object. Precise, so that a 0.5 s period never
// fires a few milliseconds early and a threshold compared with "at least" is met on time.
class QtTimer final : public Timer {
  public:
    QtTimer(QObject& context, Seconds interval, bool repeats, MainLoop::Task action);
    ~QtTimer() override;
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void invalidate() override;
    bool isValid() const override;

  private:
    struct State {
        bool valid = true;
        MainLoop::Task action;
    };

    QPointer<QTimer> timer;  // owned by the context, gone once the loop is
    std::shared_ptr<State> state;
};
