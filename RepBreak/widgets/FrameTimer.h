#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>

class SightGate;
class QWidget;

// The timer of a view's animation frames. It runs while the view wants it and its window's SightGate, if
// it has one, says the window can be seen. Every frame is drawn from the time, so the first frame after a
// pause is the one the animation has reached, and it is drawn as soon as the window can be seen again.
class FrameTimer final : public QObject {
  public:
    //! Draws a frame at each tick; the owner's window is looked up for its gate at each start.
    FrameTimer(QWidget* owner, std::function<void()> frame);

    void setInterval(int milliseconds) { timer->setInterval(milliseconds); }
    void start();
    void start(int milliseconds);
    void stop();
    //! Whether the view wants frames, paused or not.
    bool isActive() const { return wanted; }
    //! Whether frames come now.
    bool isTicking() const { return timer->isActive(); }

    //! Runs or pauses as the view and the gate ask; called by the gate at each change.
    void apply();

  private:
    QWidget* owner;
    std::function<void()> frame;
    QTimer* timer;
    QPointer<SightGate> gate;
    bool wanted = false;
};
