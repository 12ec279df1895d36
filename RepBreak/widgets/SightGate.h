#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/Published.h"
#include "platform/ScreenPresence.h"

class FrameTimer;

// Whether a top-level window can be seen: the screen is, and the window is not entirely covered. The
// FrameTimers of its views pause while it cannot. A child of the window.
class SightGate final : public QObject {
  public:
    SightGate(QWidget& window, ScreenPresence& presence);
    //! Puts a gate on each window it is given.
    static std::function<void(QWidget& window)> gating(ScreenPresence& presence);

    //! The gate of the widget's window; none when it has none.
    static SightGate* of(const QWidget& widget);
    bool isSeen() const { return seen; }
    //! Tells the timer of every change from now on.
    void add(FrameTimer* timer);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchCoverage();
    void update();

    QWidget& window;
    ScreenPresence& presence;
    Subscription screenSubscription;
    Subscription coverSubscription;
    WId watchedId = 0;
    bool covered = false;
    bool seen = true;
    std::vector<QPointer<FrameTimer>> timers;
};
