#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "RepBreak/detection/VibeDetector.h"
#include "platform/Published.h"

class ActionButton;
class PanelText;
class Symbols;
class QVariantAnimation;

// The trainer's monitoring display: title and status dot, the pulsing orb with its scanning arc, the
// application in front, the status line, the waiting progress and countdown, SKIP and WORKOUT.
class MonitoringDisplay : public QWidget {
  public:
    using Callback = std::function<void()>;

    MonitoringDisplay(Symbols& symbols, std::weak_ptr<VibeDetector> detector, Callback onClose,
                      Callback onSkip, Callback onWorkout, QWidget* parent = nullptr);

    void setGlowIntensity(double value);
    bool isPulsing() const { return pulsing; }
    //! Seconds of animation shown so far; stands still while the display is hidden.
    double animationSeconds() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void render();

    Symbols& symbols;
    std::weak_ptr<VibeDetector> detector;
    std::vector<Subscription> subscriptions;
    QWidget* orb;
    QWidget* dot;
    QWidget* appRow;
    QWidget* appSymbol;
    PanelText* appName;
    PanelText* statusLine;
    QWidget* progress;
    QWidget* progressBar;
    PanelText* countdown;
    QVariantAnimation* clock;
    QVariantAnimation* barAnimation;
    double barFraction = 0;
    double glow = 0.5;
    bool pulsing = false;
    int lastFrame = 0;  // animation time of the last orb repaint, ms
};
