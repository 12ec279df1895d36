/*
 * Builds the monitoring display and keeps it in step with a detector it holds only weakly.
 * Subscriptions to the detector call render, which sets texts and visibility and asks the painted
 * parts to redraw; the painters of the dot and the app symbol read the detector again as they
 * draw. A 40 ms timer runs only while the display is shown and advances the orb and the bar's fill
 * from one shared animation time. That time pauses on hide and carries on at the next show.
 */
#include "RepBreak/panel/MonitoringDisplay.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <cmath>

#include "RepBreak/panel/ActionButton.h"
#include "RepBreak/panel/PaintedButton.h"
#include "RepBreak/panel/Palette.h"
#include "RepBreak/panel/PanelPicture.h"
#include "RepBreak/panel/PanelStyle.h"
#include "RepBreak/panel/PanelText.h"
#include "RepBreak/panel/Symbols.h"
#include "RepBreak/panel/TrainerOrb.h"
#include "platform/NumberText.h"

namespace {

QString toQString(const std::string& text) {
    // Passing the length keeps the conversion from stopping at a zero byte inside the text.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The detector may already be gone: then nothing is subscribed, render returns at once and the
// texts stay empty.
MonitoringDisplay::MonitoringDisplay(Symbols& symbols, std::weak_ptr<VibeDetector> detector,
                                     const TrainerOrb::Backdrop& backdrop, Callback onClose, Callback onSkip,
                                     Callback onWorkout, QWidget* parent)
    : QWidget(parent), symbols(symbols), detector(std::move(detector)), frameTimer(new QTimer(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(0);

    // Header: title, status dot, close button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 10);
    header->setSpacing(8);
    header->addWidget(
        new PanelText("REP-BREAK", PanelStyle::monoFont(14, QFont::Bold), PanelStyle::cyanToMagenta, this));
    header->addStretch();
    dot = new PanelPicture(
        QSize(16, 16),
        [this](QPainter& p, const QRect& r) {
            // Locked at each paint, since the detector can go away between paints; without it both
            // flags are false and the dot turns gray. Waiting takes precedence over being in a
            // tool.
            auto d = this->detector.lock();
            bool waiting = d && d->isWaitingForGeneration.get();
            bool inTool = d && d->isInAITool.get();
            QPointF centre = QRectF(r).center();
            if (waiting) {
                // The disc is 8 px wide in a 16 px picture, which leaves 4 px on each side for the
                // glow.
                PanelStyle::drawDiscShadow(p, centre, 4, 4, Palette::accentCyan());
            }
            p.setPen(Qt::NoPen);
            p.setBrush(waiting ? Palette::accentCyan() : inTool ? Palette::accentPurple() : Palette::gray());
            p.drawEllipse(centre, 4, 4);
        },
        this);
    header->addWidget(dot);
    auto* close = PaintedButton::closeButton(symbols, std::move(onClose), this);
    close->setToolTip("Dismiss for this session");
    header->addWidget(close);
    root->addLayout(header);
    root->addStretch();

    // The orb: rings, glowing core and the scanning arc.
    orb = new TrainerOrb(symbols, backdrop, this);
    orb->setObjectName("orb");
    root->addWidget(orb, 0, Qt::AlignHCenter);
    root->addStretch();

    // Status section.
    auto* status = new QVBoxLayout;
    status->setContentsMargins(0, 8, 0, 8);
    status->setSpacing(6);
    // The symbol and name share one widget so that render can hide the whole row when no
    // application is known.
    appRow = new QWidget(this);
    auto* appLayout = new QHBoxLayout(appRow);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->setSpacing(6);
    appLayout->addStretch();
    appSymbol = new PanelPicture(
        QSize(12, 12),
        [this](QPainter& p, const QRect& r) {
            // Uses the same order of cases as the status dot, so the two show matching colours.
            auto d = this->detector.lock();
            bool waiting = d && d->isWaitingForGeneration.get();
            bool inTool = d && d->isInAITool.get();
            this->symbols.draw(p, QRectF(r),
                               waiting  ? "hourglass"
                               : inTool ? "sparkles"
                                        : "app.fill",
                               11,
                               waiting  ? Palette::accentCyan()
                               : inTool ? Palette::accentPurple()
                                        : Palette::gray());
        },
        appRow);
    appLayout->addWidget(appSymbol);
    appName = new PanelText("", PanelStyle::monoFont(11, QFont::Medium), QColor(Qt::white), appRow);
    appLayout->addWidget(appName);
    appLayout->addStretch();
    status->addWidget(appRow);
    statusLine =
        new PanelText("", PanelStyle::monoFont(10), Palette::withOpacity(Palette::accentCyan(), 0.8), this);
    statusLine->setObjectName("status");
    status->addWidget(statusLine);
    // The bar and countdown also share a widget, so both leave the layout together when nothing is
    // being waited for.
    progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(20, 0, 20, 0);
    progressLayout->setSpacing(3);
    progressBar = new PanelPicture(
        QSize(220, 5),
        [this, backdrop](QPainter& p, const QRect& r) {
            // The bar repaints with every frame while it fills; painting the card behind it itself spares
            // the widgets beneath from repainting with it.
            backdrop(p, *progressBar);
            QPainterPath track;
            track.addRoundedRect(QRectF(r), 3, 3);
            p.fillPath(track, Palette::withOpacity(Qt::white, 0.1));
            // The clamp keeps the fill inside the track: 0.25 fills 55 of the 220 px, and anything
            // above 1 fills all of it. A width of zero skips the fill entirely.
            double width = std::clamp(barFraction, 0.0, 1.0) * r.width();
            if (width > 0) {
                QPainterPath fill;
                QRectF fillRect(0, 0, width, r.height());
                fill.addRoundedRect(fillRect, 3, 3);
                // The gradient is made for the filled part, not for the whole track, so its
                // colours stretch as the bar grows.
                p.fillPath(fill, PanelStyle::cyanToMagenta(fillRect));
            }
        },
        progress);
    progressBar->setObjectName("progressBar");
    // This attribute tells Qt that the painter covers every pixel, so nothing is prepared beneath
    // it. It relies on the backdrop being painted first in the lambda above; without that, old
    // pixels could show through around the track.
    progressBar->setAttribute(Qt::WA_OpaquePaintEvent);
    progressLayout->addWidget(progressBar);
    countdown = new PanelText("", PanelStyle::monoFont(8), Palette::gray(), progress);
    countdown->setObjectName("countdown");
    progressLayout->addWidget(countdown);
    status->addWidget(progress);
    root->addLayout(status);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* skip = new ActionButton(symbols, "SKIP", "forward.fill", Palette::gray(), std::move(onSkip), this);
    skip->setObjectName("skip");
    auto* workout = new ActionButton(symbols, "WORKOUT", "flame.fill", Palette::accentMagenta(),
                                     std::move(onWorkout), this);
    workout->setObjectName("workout");
    buttons->addWidget(skip);
    buttons->addWidget(workout);
    buttons->addStretch();
    root->addLayout(buttons);

    // One frame clock drives every animation of the display: the orb and the progress bar's fill. 25
    // frames a second are plenty for slow pulses, a 4 s revolution and a bar that moves a few pixels a
    // second, at well under half the cost of 60.
    frameTimer->setInterval(40);
    connect(frameTimer, &QTimer::timeout, this, [this] { nextFrame(); });

    if (auto d = this->detector.lock()) {
        subscriptions.push_back(d->currentState.subscribe([this](const VibeState&) { render(); }));
        subscriptions.push_back(d->currentApp.subscribe([this](const auto&) { render(); }));
        subscriptions.push_back(d->isInAITool.subscribe([this](bool) { render(); }));
        subscriptions.push_back(d->isWaitingForGeneration.subscribe([this](bool) { render(); }));
        subscriptions.push_back(d->waitingDuration.subscribe([this](double) {
            // Locks the weak pointer again instead of capturing d, because a captured shared
            // pointer would let this callback keep the detector alive.
            auto current = this->detector.lock();
            if (!current) {
                return;
            }
            // The fill moves linearly to the new width over 0.5 s.
            double target = std::min(current->waitingDuration.get() / current->workoutTriggerDuration, 1.0);
            if (isVisible()) {
                // Starts from the fraction now drawn, so a new duration arriving in the middle of
                // a fill bends the movement instead of making it jump.
                bar = {barFraction, target, animationSeconds(), true};
            } else {
                // The frame timer stands still while hidden and could not advance an animation, so
                // the bar takes its new value directly.
                bar.running = false;
                barFraction = target;
            }
            // Comes after bar is set, because render overwrites barFraction unless an animation is
            // running.
            render();
        }));
    }
    render();
}

double MonitoringDisplay::animationSeconds() const {
    // After 12 s in earlier showings and 3 s in this one the result is 15. While hidden the timer
    // is invalid and adds nothing.
    double running = shownSince.isValid() ? static_cast<double>(shownSince.nsecsElapsed()) / 1e9 : 0;
    return secondsBefore + running;
}

void MonitoringDisplay::nextFrame() {
    double t = animationSeconds();
    if (bar.running) {
        // For a fill from 0.2 to 0.3 that began at 10.0 s, a frame at 10.2 s has progress 0.4 and
        // draws 0.24. The cap makes a late frame land exactly on the target.
        double progress = std::min((t - bar.startSeconds) / 0.5, 1.0);
        barFraction = bar.from + (bar.to - bar.from) * progress;
        bar.running = progress < 1;
        progressBar->update();
    }
    orb->showFrame(t, pulsing, glow);
}

void MonitoringDisplay::setGlowIntensity(double value) {
    if (value == glow) {
        return;
    }
    // Drawn with the next frame, which comes whenever this display is on screen.
    glow = value;
}

void MonitoringDisplay::showEvent(QShowEvent* event) {
    pulsing = true;
    // A show event can come while the time is already running, and restarting it would lose the
    // seconds counted since the first one.
    if (!shownSince.isValid()) {
        shownSince.start();
    }
    frameTimer->start();
    // Draws the current frame at once instead of waiting 40 ms for the first tick.
    orb->showFrame(animationSeconds(), pulsing, glow);
    QWidget::showEvent(event);
}

void MonitoringDisplay::hideEvent(QHideEvent* event) {
    // Nothing re-renders a hidden panel; its animations stand still until it is shown again.
    frameTimer->stop();
    // Must come before invalidate, which would drop the time of this showing. A second hide event
    // adds nothing, as the timer is then already invalid.
    secondsBefore = animationSeconds();
    shownSince.invalidate();
    if (bar.running) {
        bar.running = false;
        // A fill cut short by hiding jumps to its end, so the next showing does not open on a
        // half-finished movement.
        barFraction = bar.to;
    }
    QWidget::hideEvent(event);
}

void MonitoringDisplay::render() {
    auto d = detector.lock();
    if (!d) {
        return;
    }
    const auto& app = d->currentApp.get();
    appRow->setVisible(app.has_value());
    appName->setText(app ? toQString(*app) : QString());
    statusLine->setText(toQString(VibeDetector::statusText(d->currentState.get())));
    bool waiting = d->isWaitingForGeneration.get();
    progress->setVisible(waiting);
    countdown->setText(toQString(NumberText::truncated(d->waitingDuration.get()) + "s / " +
                                 NumberText::truncated(d->workoutTriggerDuration) + "s until workout"));
    // During a fill nextFrame owns barFraction; writing the final value here would make the bar
    // jump ahead.
    if (!bar.running) {
        barFraction = std::min(d->waitingDuration.get() / d->workoutTriggerDuration, 1.0);
    }
    // The painted parts keep no copy of the detector's state, so they have to be told to draw
    // again.
    dot->update();
    appSymbol->update();
    progressBar->update();
}
