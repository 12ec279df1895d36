#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/panel/TrainerOrb.h"
#include "platform/Published.h"

class ActionButton;
class PanelText;
class Symbols;
class QTimer;

// The trainer's monitoring display: title and status dot, the pulsing orb with its scanning arc, the
// application in front, the status line, the waiting progress and countdown, SKIP and WORKOUT.
class MonitoringDisplay : public QWidget {
  public:
    using Callback = std::function<void()>;

    //! The backdrop paints the card behind the orb.
    MonitoringDisplay(Symbols& symbols, std::weak_ptr<VibeDetector> detector,
                      const TrainerOrb::Backdrop& backdrop, Callback onClose, Callback onSkip,
                      Callback onWorkout, QWidget* parent = nullptr);

    void setGlowIntensity(double value);
    bool isPulsing() const { return pulsing; }
    //! Seconds of animation shown so far; stands still while the display is hidden.
    double animationSeconds() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void render();
    void nextFrame();

    struct BarAnimation {
        double from = 0;
        double to = 0;
        double startSeconds = 0;
        bool running = false;
    };

    Symbols& symbols;
    std::weak_ptr<VibeDetector> detector;
    std::vector<Subscription> subscriptions;
    TrainerOrb* orb;
    QWidget* dot;
    QWidget* appRow;
    QWidget* appSymbol;
    PanelText* appName;
    PanelText* statusLine;
    QWidget* progress;
    QWidget* progressBar;
    PanelText* countdown;
    QTimer* frameTimer;
    QElapsedTimer shownSince;  // invalid while hidden
    double secondsBefore = 0;  // animation time shown before the latest showing
    BarAnimation bar;
    double barFraction = 0;
    double glow = 0.5;
    bool pulsing = false;
};
