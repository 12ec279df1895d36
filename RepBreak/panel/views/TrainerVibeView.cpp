/*
 * Holds the panel's card and decides which of three screens it shows: monitoring, workout prompt
 * or workout. Detector states arrive through a subscription and can raise or withdraw the prompt,
 * while button presses reach the operations further down. Both paths end in setMode, which shows
 * the right screen, creates or discards the workout view and tells the detector whether a workout
 * runs. Changes driven by the detector go through a cross-fade first; those from buttons switch at
 * once. The child screens draw the cached card behind their own animations through the backdrop.
 */
#include "RepBreak/panel/views/TrainerVibeView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "RepBreak/panel/views/AgentNoticeBanner.h"
#include "RepBreak/panel/views/MonitoringDisplay.h"
#include "RepBreak/panel/views/WorkoutPromptView.h"
#include "RepBreak/widgets/FrameTimer.h"
#include "RepBreak/widgets/GridPattern.h"
#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelPicture.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/views/WorkoutView.h"

namespace {
constexpr int cardWidth = 300;
constexpr int cardHeight = 400;
constexpr double cornerRadius = 20;
// The toolkit's default animation: ease in and out over 0.35 s.
constexpr double crossFadeSeconds = 0.35;

QPixmap paintCard(qreal devicePixelRatio) {
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 1.5 it holds
    // 450 x 600 pixels, while the drawing below still works in 300 x 400.
    QPixmap pixmap(QSize(cardWidth, cardHeight) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, and the corners outside the rounded shape are not
    // painted afterwards, so they must start out transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF frame(0, 0, cardWidth, cardHeight);
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    p.setClipPath(shape);
    p.fillRect(frame, Palette::backgroundDark());
    p.setOpacity(0.1);
    GridPattern::draw(p, frame.size());
    p.setOpacity(1);
    QLinearGradient tint(frame.topLeft(), frame.bottomRight());
    tint.setColorAt(0, Palette::withOpacity(Palette::accentPurple(), 0.1));
    tint.setColorAt(0.5, Qt::transparent);
    tint.setColorAt(1, Palette::withOpacity(Palette::accentCyan(), 0.05));
    p.fillRect(frame, tint);
    p.setClipping(false);
    QLinearGradient border(frame.topLeft(), frame.bottomRight());
    border.setColorAt(0, Palette::withOpacity(Palette::accentCyan(), 0.5));
    border.setColorAt(0.5, Palette::withOpacity(Palette::accentPurple(), 0.3));
    border.setColorAt(1, Palette::withOpacity(Palette::accentMagenta(), 0.5));
    QPainterPath borderShape;
    // Insetting by half the pen's width keeps the whole one-unit line inside the card; centred on
    // the edge itself, its outer half would be cut off.
    borderShape.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    p.setPen(QPen(QBrush(border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(borderShape);
    return pixmap;
}
}  // namespace

TrainerVibeView::TrainerVibeView(Ports ports, std::weak_ptr<VibeDetector> detector, Callback onDismiss,
                                 Callback onDismissSession, Callback onEnterWorkout, Callback onExitWorkout,
                                 QWidget* parent)
    : QWidget(parent),
      ports(ports),
      detector(std::move(detector)),
      onDismiss(std::move(onDismiss)),
      onDismissSession(std::move(onDismissSession)),
      onEnterWorkout(std::move(onEnterWorkout)),
      onExitWorkout(std::move(onExitWorkout)) {
    setFixedSize(cardWidth, cardHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // The member is passed, as the parameter of the same name has already been moved from.
    monitoring = new MonitoringDisplay(
        ports.symbols, ports.compositor, this->detector, backdrop(), [this] { return glowIntensity(); },
        [this] { dismissSession(); }, [this] { skipWait(); }, [this] { startWorkoutNow(); }, this);
    monitoring->setGeometry(rect());
    prompt = new WorkoutPromptView(
        ports.symbols, ports.compositor, backdrop(), [this] { dismissSession(); },
        [this] { acceptWorkout(); }, [this] { declineWorkout(); }, this);
    prompt->setGeometry(rect());
    prompt->hide();

    buildCrossFade();
    notice = new AgentNoticeBanner(this->detector, cardWidth - 32, this);
    placeNotice();

    // The current state is recorded before subscribing, so that a later repeat of it is dropped
    // unless it is a workout.
    if (auto d = this->detector.lock()) {
        lastState = d->currentState.get();
        stateSubscription = d->currentState.subscribe([this](const VibeState& state) {
            // A workout assigned again is the user asking for one: the prompt, also over monitoring.
            if (lastState && *lastState == state && !state.is<VibeState::Workout>()) {
                return;
            }
            lastState = state;
            handleStateChange(state);
        });
    }
}

// A view destroyed in the middle of a workout withdraws the running flag that setMode gave the
// detector, which may outlive the view.
TrainerVibeView::~TrainerVibeView() {
    if (auto d = detector.lock(); d && mode == TrainerViewMode::workout) {
        d->setWorkoutRunning(false);
    }
}

void TrainerVibeView::buildCrossFade() {
    crossFade = new PanelPicture(
        size(),
        [this](QPainter& p, const QRect&) {
            p.setOpacity(fadeOpacity);
            p.drawPixmap(0, 0, fadeFrom);
        },
        this);
    crossFade->setObjectName("crossFade");
    crossFade->setAttribute(Qt::WA_TransparentForMouseEvents);
    crossFade->hide();
    fadeTimer = new FrameTimer(this, [this] { nextFadeFrame(); });
    // At the panel's own 25 frames a second: each frame repaints the whole card.
    fadeTimer->setInterval(40);
}

// The callbacks are optional, and calling an empty std::function would throw.
void TrainerVibeView::call(const Callback& callback) const {
    if (callback) {
        callback();
    }
}

void TrainerVibeView::setMode(TrainerViewMode newMode) {
    if (mode == TrainerViewMode::workout && newMode != TrainerViewMode::workout && workout) {
        // May run inside the workout view's own button or completion: delete it once control has returned.
        workout->hide();
        workout->deleteLater();
        // Cleared at once although the deletion comes later, so that the code below no longer
        // touches the old view and the next workout gets a new one.
        workout = nullptr;
    }
    if (newMode == TrainerViewMode::workout && !workout) {
        workout = new WorkoutView(
            {ports.mainLoop, ports.console, ports.catalogue, ports.journal}, ports.symbols, ports.compositor,
            backdrop(), [this] { finishWorkout(); }, [this] { finishWorkout(); }, this);
        workout->setGeometry(rect());
    }
    // Set before the detector is told and the notice placed: handleStateChange and placeNotice
    // both decide by this field.
    mode = newMode;
    if (auto d = detector.lock()) {
        d->setWorkoutRunning(mode == TrainerViewMode::workout);
    }
    monitoring->setVisible(mode == TrainerViewMode::monitoring);
    prompt->setVisible(mode == TrainerViewMode::workoutPrompt);
    if (workout) {
        workout->setVisible(mode == TrainerViewMode::workout);
    }
    placeNotice();
}

void TrainerVibeView::placeNotice() {
    // Over the top of whichever screen shows; in a workout below the exercise, whose card it would hide.
    bool inWorkout = mode == TrainerViewMode::workout && workout != nullptr;
    notice->setCompact(inWorkout);
    notice->move(16, inWorkout ? workout->belowTheCard() : 52);
    // A workout view is created after the notice and would otherwise lie above it.
    notice->raise();
}

// A workout state leads to the prompt from monitoring, and repeats it if it already shows, calling
// onEnterWorkout again. The idle and in-app states withdraw an open prompt; any other state leaves
// the screen as it is.
void TrainerVibeView::handleStateChange(const VibeState& newState) {
    if (newState.is<VibeState::Workout>()) {
        // A workout once started runs to its end, whatever the detector decides meanwhile.
        if (mode != TrainerViewMode::workout) {
            enterWorkoutPrompt();
        }
    } else if (newState.is<VibeState::InAIApp>() || newState.is<VibeState::Idle>()) {
        if (mode == TrainerViewMode::workoutPrompt) {
            cancelWorkoutPrompt();
        }
    }
}

void TrainerVibeView::setModeCrossFading(TrainerViewMode newMode) {
    // A fade still running is cut short, and its picture hidden before the grab below, which would
    // otherwise capture it as part of the old screen.
    fadeTimer->stop();
    crossFade->hide();
    // A prompt after a prompt changes nothing on screen, and a fade would only repaint the card for it.
    if (!isVisible() || newMode == mode) {
        setMode(newMode);
        return;
    }
    // The picture before the switch fades out over the live picture after it.
    fadeFrom = grab();
    fadeOpacity = 1;
    setMode(newMode);
    fadeClock.start();
    crossFade->raise();
    crossFade->show();
    // Raising the fading picture put it above the notice as well, which has to stay on top.
    notice->raise();
    fadeTimer->start();
}

void TrainerVibeView::nextFadeFrame() {
    // Progress follows the clock, not the number of frames, so late frames do not lengthen the
    // fade: 140 ms give 0.4, and from 350 ms on it stays at 1.
    double progress = std::min(static_cast<double>(fadeClock.elapsed()) / 1000 / crossFadeSeconds, 1.0);
    fadeOpacity = 1 - PanelStyle::easeInOut().valueForProgress(progress);
    if (progress >= 1) {
        fadeTimer->stop();
        crossFade->hide();
        fadeFrom = QPixmap();
    }
    crossFade->update();
}

void TrainerVibeView::enterWorkoutPrompt() {
    setModeCrossFading(TrainerViewMode::workoutPrompt);
    call(onEnterWorkout);
}

void TrainerVibeView::cancelWorkoutPrompt() {
    setModeCrossFading(TrainerViewMode::monitoring);
    prompt->clearPulse();
    call(onExitWorkout);
}

// Goes past the prompt, so onEnterWorkout is called here, while the mode is still the old one;
// enterWorkoutPrompt calls it after the switch.
void TrainerVibeView::startWorkoutNow() {
    call(onEnterWorkout);
    setMode(TrainerViewMode::workout);
}

void TrainerVibeView::skipWait() {
    if (auto d = detector.lock()) {
        d->resetWaitingState();
    }
}

void TrainerVibeView::dismissSession() {
    call(onDismissSession);
}

// Does not call onEnterWorkout, because enterWorkoutPrompt did so when the prompt came up.
void TrainerVibeView::acceptWorkout() {
    if (ports.journal) {
        ports.journal->promptAccepted();
    }
    setMode(TrainerViewMode::workout);
}

void TrainerVibeView::declineWorkout() {
    // Before the detector's reset, which the history would otherwise take for the user coming back.
    if (ports.journal) {
        ports.journal->promptDeclined();
    }
    // Leaves the prompt before the reset: should the reset publish an idle state,
    // handleStateChange then finds no prompt to cancel, and onExitWorkout is not called twice.
    setMode(TrainerViewMode::monitoring);
    skipWait();
    call(onExitWorkout);
}

// Serves both callbacks of the workout view, so it can run inside that view's own code; setMode
// therefore defers the deletion.
void TrainerVibeView::finishWorkout() {
    setMode(TrainerViewMode::monitoring);
    call(onExitWorkout);
}

double TrainerVibeView::glowIntensity() const {
    // Asked by the orb's frames: a timer of its own would wake the panel between them for nothing.
    auto d = detector.lock();
    if (!d || !d->isWaitingForGeneration.get()) {
        return 0.3;
    }
    double t = std::chrono::duration<double>(ports.mainLoop.now().time_since_epoch()).count();
    // Swings between 0.4 and 1.0, once in about 2.1 s (2π / 3).
    return 0.7 + 0.3 * std::sin(3 * t);
}

FramePicture::Backdrop TrainerVibeView::backdrop() {
    // Shifts the card by the widget's position in this view, so that the part behind it lines up:
    // a widget at (130, 60) draws the card at (-130, -60).
    return [this](QPainter& p, const QWidget& onto) { p.drawPixmap(-onto.mapTo(this, QPoint()), card()); };
}

const QPixmap& TrainerVibeView::card() {
    // Painted again when the view moves to a screen with another pixel ratio, where the cached
    // picture would be scaled.
    if (background.isNull() || background.devicePixelRatio() != devicePixelRatioF()) {
        background = paintCard(devicePixelRatioF());
    }
    return background;
}

void TrainerVibeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, card());
}

// Ends a running fade, so that the next showing starts with the live screen and no remains of the
// old one.
void TrainerVibeView::hideEvent(QHideEvent* event) {
    fadeTimer->stop();
    crossFade->hide();
    QWidget::hideEvent(event);
}
