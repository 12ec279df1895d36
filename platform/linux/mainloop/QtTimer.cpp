#include "platform/linux/mainloop/QtTimer.h"

#include <algorithm>
#include <chrono>

#include "base/WeakCallback.h"

QtTimer::QtTimer(QObject& context, Seconds interval, bool repeats, MainLoop::Task action)
    : timer(new QTimer(&context)), state(std::make_shared<State>()) {
    state->action = std::move(action);
    auto ms = std::max(std::chrono::ceil<std::chrono::milliseconds>(interval), std::chrono::milliseconds(0));
    if (repeats) {
        // A zero period would spin the loop; one millisecond is the finest Qt offers.
        ms = std::max(ms, std::chrono::milliseconds(1));
    }
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeats);
    timer->setInterval(ms);
    QObject::connect(timer.data(), &QTimer::timeout, timer.data(),
                     whileAlive(std::weak_ptr(state), [repeats](State& locked) {
                         if (!locked.valid) {
                             return;
                         }
                         if (!repeats) {
                             locked.valid = false;
                         }
                         // The action may invalidate or destroy this timer's handle; the state it runs from
                         // stays alive.
                         locked.action();
                     }));
    timer->start();
}

QtTimer::~QtTimer() {
    invalidate();
}

void QtTimer::invalidate() {
    state->valid = false;
    if (timer) {
        timer->stop();
        // Possibly inside its own timeout: let Qt delete it once the signal has returned.
        timer->deleteLater();
        timer.clear();
    }
}

bool QtTimer::isValid() const {
    return state->valid && timer;
}
