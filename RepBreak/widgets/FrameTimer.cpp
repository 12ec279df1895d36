#include "RepBreak/widgets/FrameTimer.h"

#include <QWidget>

#include "RepBreak/widgets/SightGate.h"

FrameTimer::FrameTimer(QWidget* owner, std::function<void()> frame)
    : QObject(owner), owner(owner), frame(std::move(frame)), timer(new QTimer(this)) {
    connect(timer, &QTimer::timeout, this, [this] { this->frame(); });
}

void FrameTimer::start() {
    wanted = true;
    // The view may have moved into its window since it was made.
    if (SightGate* found = SightGate::of(*owner); found != gate) {
        gate = found;
        if (gate) {
            gate->add(this);
        }
    }
    if (!gate || gate->isSeen()) {
        timer->start();
    } else {
        timer->stop();
    }
}

void FrameTimer::start(int milliseconds) {
    timer->setInterval(milliseconds);
    start();
}

void FrameTimer::stop() {
    wanted = false;
    timer->stop();
}

void FrameTimer::apply() {
    bool run = wanted && (!gate || gate->isSeen());
    if (run == timer->isActive()) {
        return;
    }
    if (run) {
        timer->start();
        // The frame the animation has reached by now, without waiting for the first tick.
        frame();
    } else {
        timer->stop();
    }
}
