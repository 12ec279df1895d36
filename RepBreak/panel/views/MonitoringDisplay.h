#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/panel/views/TrainerOrb.h"
#include "base/Published.h"

class ActionButton;
class PanelText;
class Symbols;
class QLayout;
class FrameTimer;

// The trainer's monitoring display: title and status dot, the pulsing orb with its scanning arc, the
// application in front, the status line, the waiting progress and countdown, SKIP and WORKOUT.
class MonitoringDisplay : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(MonitoringDisplay)

  public:
    using Callback = std::function<void()>;
    //! The glow's opacity factor at this moment.
    using Glow = std::function<double()>;

    //! The backdrop paints the card behind the orb; the glow is asked with every frame of the orb.
    //! The compositor may be none, and is not owned.
    MonitoringDisplay(Symbols& symbols, LayerCompositor* compositor, std::weak_ptr<VibeDetector> detector,
                      const TrainerOrb::Backdrop& backdrop, Glow glow, Callback onClose, Callback onSkip,
                      Callback onWorkout, QWidget* parent = nullptr);

    bool isPulsing() const { return pulsing; }
    //! Seconds of animation shown so far; stands still while the display is hidden.
    double animationSeconds() const;

    //! The status dot's colour and the application row's symbol.
    struct Indicator {
        const char* symbol;
        QColor color;
    };
    static Indicator indicatorFor(bool waiting, bool inTool);
    static double barFractionFor(double waited, double trigger);
    static QString countdownText(double waited, double trigger);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QLayout* buildHeader(Callback onClose);
    QWidget* buildOrb(const TrainerOrb::Backdrop& backdrop);
    QLayout* buildStatus(const TrainerOrb::Backdrop& backdrop);
    QWidget* buildAppRow();
    QWidget* buildProgress(const TrainerOrb::Backdrop& backdrop);
    QLayout* buildButtons(Callback onSkip, Callback onWorkout);
    void observeDetector();
    Indicator indicator() const;
    void render();
    void showBar(double fraction, bool always);
    void nextFrame();
    void showOrbAt(double seconds);

    struct BarAnimation {
        double from = 0;
        double to = 0;
        double startSeconds = 0;
        bool running = false;
    };

    Symbols& symbols;
    LayerCompositor* compositor;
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
    FrameTimer* frameTimer;
    QElapsedTimer shownSince;  // invalid while hidden
    double secondsBefore = 0;  // animation time shown before the latest showing
    BarAnimation bar;
    double barFraction = 0;
    double drawnBarFraction = 0;
    std::string shownStatus;
    std::pair<double, double> shownSeconds{-1, -1};  // waited and trigger, as the countdown shows them
    int shownIndicator = -1;  // waiting and in-tool as last drawn by the dot and the symbol
    Glow glow;
    bool pulsing = false;
};
