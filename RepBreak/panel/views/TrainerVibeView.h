#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/panel/views/TrainerViewMode.h"
#include "RepBreak/widgets/FramePicture.h"
#include "RepBreak/workout/ExerciseCatalogue.h"
#include "RepBreak/workout/WorkoutJournal.h"
#include "base/Published.h"
#include "platform/Console.h"
#include "platform/LayerCompositor.h"
#include "platform/MainLoop.h"

class AgentNoticeBanner;
class MonitoringDisplay;
class Symbols;
class WorkoutPromptView;
class WorkoutView;
class FrameTimer;

// The whole content of the trainer panel: a 300 x 400 card that shows the detector's status, the workout
// prompt or a workout, and reports the user's choices through four optional callbacks.
class TrainerVibeView : public QWidget {
  public:
    struct Ports {
        MainLoop& mainLoop;  // runs the workout countdown
        Console& console;
        const ExerciseCatalogue& catalogue;
        Symbols& symbols;
        WorkoutJournal* journal = nullptr;      // hears the prompt's answers and the workouts' ends
        LayerCompositor* compositor = nullptr;  // shows the animations' frames without repaints
    };
    using Callback = std::function<void()>;

    //! The detector is observed, not owned. onDismiss is kept but never called by this view.
    TrainerVibeView(Ports ports, std::weak_ptr<VibeDetector> detector, Callback onDismiss,
                    Callback onDismissSession, Callback onEnterWorkout, Callback onExitWorkout,
                    QWidget* parent = nullptr);
    ~TrainerVibeView() override;

    TrainerViewMode viewMode() const { return mode; }
    //! The orb's glow at this moment, worked out with each of its frames.
    double glowIntensity() const;
    //! The workout on show, in workout mode.
    WorkoutView* workoutView() const { return workout; }
    //! The strip that tells an agent's call.
    AgentNoticeBanner* agentNotice() const { return notice; }

    // The view's operations, also run by its buttons.
    void startWorkoutNow();
    void skipWait();
    void dismissSession();
    void acceptWorkout();
    void declineWorkout();
    void finishWorkout();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void handleStateChange(const VibeState& newState);
    void enterWorkoutPrompt();
    void cancelWorkoutPrompt();
    void setMode(TrainerViewMode newMode);
    void placeNotice();
    //! Switches with a cross-fade of the displays while the view is on screen.
    void setModeCrossFading(TrainerViewMode newMode);
    void buildCrossFade();
    void nextFadeFrame();
    void call(const Callback& callback) const;
    //! The card's background and border, painted once.
    const QPixmap& card();
    //! Paints the card behind a widget of this view that repaints on its own.
    FramePicture::Backdrop backdrop();

    Ports ports;
    std::weak_ptr<VibeDetector> detector;
    Callback onDismiss;
    Callback onDismissSession;
    Callback onEnterWorkout;
    Callback onExitWorkout;
    TrainerViewMode mode = TrainerViewMode::monitoring;
    std::optional<VibeState> lastState;
    Subscription stateSubscription;
    QPixmap background;
    MonitoringDisplay* monitoring = nullptr;
    WorkoutPromptView* prompt = nullptr;
    WorkoutView* workout = nullptr;
    QWidget* crossFade = nullptr;
    AgentNoticeBanner* notice = nullptr;
    FrameTimer* fadeTimer = nullptr;
    QElapsedTimer fadeClock;
    QPixmap fadeFrom;
    double fadeOpacity = 1;
};
