#pragma once

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/Timer.h"

// Repeating actions of one interval on one precise QTimer, run at each beat in the order they joined:
// timers started together wake the process once per period instead of once each.
class SharedTick final : public std::enable_shared_from_this<SharedTick> {
  public:
    //! A beat every interval on the context's thread; it stops once no member is left.
    static std::shared_ptr<SharedTick> create(QObject& context, Seconds interval);
    ~SharedTick();
    SharedTick(const SharedTick&) = delete;
    SharedTick& operator=(const SharedTick&) = delete;

    //! Whether a timer of the interval started now may join: the tick runs and began or beat less than a
    //! millisecond ago, so the newcomer's first run comes no more than that early.
    bool accepts(Seconds interval) const;
    //! Adds the action as the last member; the returned timer removes it.
    std::unique_ptr<Timer> join(MainLoop::Task action);

  private:
    struct Member {
        bool valid = true;
        MainLoop::Task action;
    };
    class Handle;
    using Clock = std::chrono::steady_clock;

    SharedTick(QObject& context, std::chrono::milliseconds period);
    void beat();
    void dropInvalid();

    QPointer<QTimer> timer;  // owned by the context, gone once the loop is
    std::chrono::milliseconds period;
    Clock::time_point lastBeat;
    std::vector<std::shared_ptr<Member>> members;
};
