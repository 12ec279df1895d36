/*
 * Maps the MainLoop interface onto Qt's event loop. Tasks are handed to the QCoreApplication
 * instance, which must therefore exist before any call. The scheduling methods return a QtTimer
 * that owns its QTimer, so the caller must keep the returned object for as long as the action
 * should fire.
 */
#include "QtTestMainLoop.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

class QtTimer final : public Timer {
  public:
    QtTimer(Seconds interval, bool repeating, MainLoop::Task action) {
        timer.setSingleShot(!repeating);
        // The cast truncates to whole milliseconds: 0.0015 s becomes 1 ms.
        timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
        QObject::connect(&timer, &QTimer::timeout, [this, repeating, action = std::move(action)] {
            // Cleared before the action runs, so a one-shot action that asks isValid() already
            // gets false.
            if (!repeating) {
                valid = false;
            }
            action();
        });
        timer.start();
    }
    void invalidate() override {
        timer.stop();
        valid = false;
    }
    bool isValid() const override { return valid; }

  private:
    QTimer timer;
    bool valid = true;
};

std::chrono::milliseconds milliseconds(Seconds delay) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(delay);
}

}  // namespace

void QtTestMainLoop::post(Task task) {
    // The queued connection defers the task to the event loop even when post() is called on the
    // main thread, so it never runs inside post().
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void QtTestMainLoop::postAfter(Seconds delay, Task task) {
    // From the main thread only, which is where the client calls it.
    QTimer::singleShot(milliseconds(delay), QCoreApplication::instance(), std::move(task));
}

std::unique_ptr<Timer> QtTestMainLoop::scheduleRepeating(Seconds interval, Task action) {
    return std::make_unique<QtTimer>(interval, true, std::move(action));
}

std::unique_ptr<Timer> QtTestMainLoop::scheduleOnce(Seconds delay, Task action) {
    return std::make_unique<QtTimer>(delay, false, std::move(action));
}

std::unique_ptr<Timer> QtTestMainLoop::scheduleAt(Instant deadline, Task action) {
    // The deadline becomes a delay once, at this call: one 2.5 s ahead gives 2500 ms.
    return std::make_unique<QtTimer>(std::chrono::duration_cast<Seconds>(deadline - now()), false,
                                     std::move(action));
}
