#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

// Runs the Qt event loop until the condition holds; false when the limit passed first.
inline bool runEventsUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    check.start(2);
    if (!done()) {
        loop.exec();
    }
    return done();
}

//! Runs the event loop for the duration, to show that something does not happen.
inline void runEventsFor(std::chrono::milliseconds duration) {
    QDeadlineTimer deadline(duration);
    runEventsUntil([&] { return deadline.hasExpired(); }, duration + std::chrono::seconds(1));
}
