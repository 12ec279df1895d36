/*
 * Builds the monitoring screen and keeps it in step with the detector. Published changes lead to
 * render, which refreshes texts, visibility and indicators but touches only what differs from what
 * is shown. Motion runs separately: while the display is visible, a frame timer calls nextFrame,
 * which advances the progress bar's slide and the orb from one animation clock. Hiding stops that
 * clock and settles the bar, and showing resumes it where it stood. The detector is held weakly
 * and locked for each use, so the display can outlive it.
 */
#include "RepBreak/panel/views/MonitoringDisplay.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "RepBreak/panel/views/TrainerOrb.h"
#include "RepBreak/widgets/ActionButton.h"
#include "RepBreak/widgets/FrameTimer.h"
#include "RepBreak/widgets/PaintedButton.h"
#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelPicture.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/PanelText.h"
#include "RepBreak/widgets/Symbols.h"
#include "base/NumberText.h"

namespace {

QString toQString(const std::string& text) {
    // The size is passed along, so the text need not end at its first null byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MonitoringDisplay::Indicator MonitoringDisplay::indicatorFor(bool waiting, bool inTool) {
    // Waiting beats in-tool, which beats neither.
    if (waiting) {
        return {"hourglass", Palette::accentCyan()};
    }
    if (inTool) {
        return {"sparkles", Palette::accentPurple()};
    }
    return {"app.fill", Palette::gray()};
}

double MonitoringDisplay::barFractionFor(double waited, double trigger) {
    // Caps at a full bar: 15 s of a 30 s trigger gives 0.5, and 45 s still gives 1.
    return std::min(waited / trigger, 1.0);
}

QString MonitoringDisplay::countdownText(double waited, double trigger) {
    // Both values go in with a single arg call, which replaces the two markers in one pass.
    return tr("%1s / %2s until workout")
        .arg(toQString(NumberText::truncated(waited)), toQString(NumberText::truncated(trigger)));
}

MonitoringDisplay::MonitoringDisplay(Symbols& symbols, LayerCompositor* compositor,
                                     std::weak_ptr<VibeDetector> detector,
                                     const TrainerOrb::Backdrop& backdrop, Glow glow, Callback onClose,
                                     Callback onSkip, Callback onWorkout, QWidget* parent)
    : QWidget(parent),
      symbols(symbols),
      compositor(compositor),
      detector(std::move(detector)),
      frameTimer(new FrameTimer(this, [this] { nextFrame(); })),
      glow(std::move(glow)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(0);
    root->addLayout(buildHeader(std::move(onClose)));
    // This stretch and the one after the orb share the spare height, which keeps the orb midway
    // between header and status.
    root->addStretch();
    root->addWidget(buildOrb(backdrop), 0, Qt::AlignHCenter);
    root->addStretch();
    root->addLayout(buildStatus(backdrop));
    root->addLayout(buildButtons(std::move(onSkip), std::move(onWorkout)));

    // One frame clock drives every animation of the display: the orb and the progress bar's fill. 25
    // frames a second are plenty for slow pulses, a 4 s revolution and a bar that moves a few pixels a
    // second, at well under half the cost of 60.
    frameTimer->setInterval(40);
    // Runs after all the build steps because render uses the widgets they create. Subscribing does
    // not replace the render below, which fills in the state the detector already had.
    observeDetector();
    render();
}

MonitoringDisplay::Indicator MonitoringDisplay::indicator() const {
    auto d = detector.lock();
    // Without a detector both conditions are false, which yields the gray idle indicator.
    return indicatorFor(d && d->isWaitingForGeneration.get(), d && d->isInAITool.get());
}

QLayout* MonitoringDisplay::buildHeader(Callback onClose) {
    // Title, status dot, close button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 10);
    header->setSpacing(8);
    header->addWidget(
        new PanelText("REP-BREAK", PanelStyle::monoFont(14, QFont::Bold), PanelStyle::cyanToMagenta, this));
    header->addStretch();
    dot = new PanelPicture(
        QSize(16, 16),
        [this](QPainter& p, const QRect& r) {
            // State is read at paint time rather than captured, so an update() is enough to bring
            // the dot up to date.
            auto d = this->detector.lock();
            bool waiting = d && d->isWaitingForGeneration.get();
            QPointF centre = QRectF(r).center();
            if (waiting) {
                // The glow is drawn first so that the disc lies on top of it.
                PanelStyle::drawDiscShadow(p, centre, 4, 4, Palette::accentCyan());
            }
            p.setPen(Qt::NoPen);
            p.setBrush(indicator().color);
            p.drawEllipse(centre, 4, 4);
        },
        this);
    header->addWidget(dot);
    auto* close = PaintedButton::closeButton(symbols, std::move(onClose), this);
    close->setToolTip(tr("Dismiss for this session"));
    header->addWidget(close);
    return header;
}

QWidget* MonitoringDisplay::buildOrb(const TrainerOrb::Backdrop& backdrop) {
    // The orb: rings, glowing core and the scanning arc.
    orb = new TrainerOrb(symbols, backdrop, compositor, this);
    orb->setObjectName("orb");
    return orb;
}

QLayout* MonitoringDisplay::buildStatus(const TrainerOrb::Backdrop& backdrop) {
    auto* status = new QVBoxLayout;
    status->setContentsMargins(0, 8, 0, 8);
    status->setSpacing(6);
    status->addWidget(buildAppRow());
    statusLine =
        new PanelText("", PanelStyle::monoFont(10), Palette::withOpacity(Palette::accentCyan(), 0.8), this);
    statusLine->setObjectName("status");
    status->addWidget(statusLine);
    status->addWidget(buildProgress(backdrop));
    return status;
}

QWidget* MonitoringDisplay::buildAppRow() {
    appRow = new QWidget(this);
    auto* appLayout = new QHBoxLayout(appRow);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->setSpacing(6);
    // Together with the stretch after the name, this centres symbol and name as a group.
    appLayout->addStretch();
    appSymbol = new PanelPicture(
        QSize(12, 12),
        [this](QPainter& p, const QRect& r) {
            Indicator shown = indicator();
            this->symbols.draw(p, QRectF(r), shown.symbol, 11, shown.color);
        },
        appRow);
    appLayout->addWidget(appSymbol);
    appName = new PanelText("", PanelStyle::monoFont(11, QFont::Medium), QColor(Qt::white), appRow);
    appName->setObjectName("appName");
    appName->setElidedAtEnd(true);
    appLayout->addWidget(appName);
    appLayout->addStretch();
    return appRow;
}

QWidget* MonitoringDisplay::buildProgress(const TrainerOrb::Backdrop& backdrop) {
    progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(20, 0, 20, 0);
    progressLayout->setSpacing(3);
    // The backdrop is captured by copy because the painter runs long after the constructor's
    // reference argument may be gone. The progressBar member is read only when painting, by which
    // time it has been assigned.
    progressBar = new PanelPicture(
        QSize(220, 5),
        [this, backdrop](QPainter& p, const QRect& r) {
            // The bar repaints with every frame while it fills; painting the card behind it itself spares
            // the widgets beneath from repainting with it.
            backdrop(p, *progressBar);
            QPainterPath track;
            track.addRoundedRect(QRectF(r), 3, 3);
            p.fillPath(track, Palette::withOpacity(Qt::white, 0.1));
            double width = std::clamp(barFraction, 0.0, 1.0) * r.width();
            if (width > 0) {
                QPainterPath fill;
                QRectF fillRect(0, 0, width, r.height());
                fill.addRoundedRect(fillRect, 3, 3);
                // The gradient is made for the filled part rather than the whole track, so it is
                // fitted anew as the bar grows.
                p.fillPath(fill, PanelStyle::cyanToMagenta(fillRect));
            }
        },
        progress);
    progressBar->setObjectName("progressBar");
    // Tells Qt not to prepare the background beneath the bar. This holds only as long as the
    // painter covers the whole rectangle, which is the backdrop's job; the track alone is mostly
    // transparent.
    progressBar->setAttribute(Qt::WA_OpaquePaintEvent);
    progressLayout->addWidget(progressBar);
    countdown = new PanelText("", PanelStyle::monoFont(8), Palette::gray(), progress);
    countdown->setObjectName("countdown");
    progressLayout->addWidget(countdown);
    return progress;
}

QLayout* MonitoringDisplay::buildButtons(Callback onSkip, Callback onWorkout) {
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* skip =
        new ActionButton(symbols, tr("SKIP"), "forward.fill", Palette::gray(), std::move(onSkip), this);
    skip->setObjectName("skip");
    auto* workout = new ActionButton(symbols, tr("WORKOUT"), "flame.fill", Palette::accentMagenta(),
                                     std::move(onWorkout), this);
    workout->setObjectName("workout");
    buttons->addWidget(skip);
    buttons->addWidget(workout);
    buttons->addStretch();
    return buttons;
}

void MonitoringDisplay::observeDetector() {
    auto d = detector.lock();
    if (!d) {
        return;
    }
    subscriptions.push_back(d->currentState.subscribe([this](const VibeState&) { render(); }));
    subscriptions.push_back(d->currentApp.subscribe([this](const auto&) { render(); }));
    subscriptions.push_back(d->isInAITool.subscribe([this](bool) { render(); }));
    subscriptions.push_back(d->isWaitingForGeneration.subscribe([this](bool) { render(); }));
    subscriptions.push_back(d->waitingDuration.subscribe([this](double) {
        // Locks the member again instead of capturing d, since a shared pointer stored in the
        // detector's own subscriber could keep the detector alive.
        auto current = this->detector.lock();
        if (!current) {
            return;
        }
        // The fill moves linearly to the new width over 0.5 s.
        double target = barFractionFor(current->waitingDuration.get(), current->workoutTriggerDuration);
        if (isVisible()) {
            // The slide starts from the fraction reached so far, so a new duration arriving in
            // mid-slide bends the movement without a jump. It has to be set before render, which
            // leaves a running bar alone.
            bar = {barFraction, target, animationSeconds(), true};
        } else {
            // No frames run while hidden, so a slide would never advance; the bar takes its target
            // at once.
            bar.running = false;
            barFraction = target;
        }
        render();
    }));
}

double MonitoringDisplay::animationSeconds() const {
    // Sums the time of earlier showings and of the current one: 10 s banked plus 2 s since showing
    // gives 12.
    double running = shownSince.isValid() ? static_cast<double>(shownSince.nsecsElapsed()) / 1e9 : 0;
    return secondsBefore + running;
}

void MonitoringDisplay::nextFrame() {
    double t = animationSeconds();
    if (bar.running) {
        // A late frame is capped at the end of the slide. Going from 0.1 to 0.2, the bar stands at
        // 0.15 after 0.25 s, and at 0.2 from 0.5 s on.
        double progress = std::min((t - bar.startSeconds) / 0.5, 1.0);
        bar.running = progress < 1;
        // The last step is painted even if it is tiny, so the bar does not rest short of its
        // target.
        showBar(bar.from + (bar.to - bar.from) * progress, !bar.running);
    }
    showOrbAt(t);
}

void MonitoringDisplay::showOrbAt(double seconds) {
    if (orb->showFrame(seconds, pulsing, glow ? glow() : 0.5)) {
        compositor->flush();
    }
}

void MonitoringDisplay::showEvent(QShowEvent* event) {
    pulsing = true;
    // A repeated show event must not restart a running clock: the seconds since the first one
    // would be lost and the animation would jump back.
    if (!shownSince.isValid()) {
        shownSince.start();
    }
    frameTimer->start();
    // Draws the orb immediately rather than leaving its old frame up until the timer's first tick.
    showOrbAt(animationSeconds());
    QWidget::showEvent(event);
}

void MonitoringDisplay::hideEvent(QHideEvent* event) {
    // Nothing re-renders a hidden panel; its animations stand still until it is shown again.
    frameTimer->stop();
    // The elapsed time has to be banked before the clock is invalidated, since animationSeconds
    // counts the current showing only while the clock is valid.
    secondsBefore = animationSeconds();
    shownSince.invalidate();
    if (bar.running) {
        bar.running = false;
        // Ends the slide at its target, because no further frame will finish it.
        showBar(bar.to, true);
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
    // The detector publishes twice a second all day, mostly what it published before: look texts up
    // only when they change.
    if (std::string status = VibeDetector::statusText(d->currentState.get()); status != shownStatus) {
        statusLine->setText(QCoreApplication::translate("RepBreak", status.c_str()));
        shownStatus = std::move(status);
    }
    bool waiting = d->isWaitingForGeneration.get();
    progress->setVisible(waiting);
    // Compares whole seconds, so going from 7.2 to 7.9 leaves the label alone and reaching 8
    // rewrites it. The trigger is part of the pair because the label shows it too.
    std::pair seconds{std::trunc(d->waitingDuration.get()), std::trunc(d->workoutTriggerDuration)};
    if (seconds != shownSeconds) {
        shownSeconds = seconds;
        countdown->setText(countdownText(d->waitingDuration.get(), d->workoutTriggerDuration));
    }
    // Changes of state or application also end up here; without this check they would snap a
    // sliding bar to its end.
    if (!bar.running) {
        showBar(barFractionFor(d->waitingDuration.get(), d->workoutTriggerDuration), true);
    }
    // Packs both flags into one number from 0 to 3, so a change in either repaints the dot and the
    // symbol, whose painters read the detector themselves.
    int indicatorNow = (d->isWaitingForGeneration.get() ? 2 : 0) + (d->isInAITool.get() ? 1 : 0);
    if (indicatorNow != shownIndicator) {
        shownIndicator = indicatorNow;
        dot->update();
        appSymbol->update();
    }
}

void MonitoringDisplay::showBar(double fraction, bool always) {
    // Stored even when no repaint follows, since the painter and the next slide both start from
    // this value.
    barFraction = fraction;
    // The fill moves a few pixels a second: repaint it when it has moved half a pixel.
    if (always || std::abs(fraction - drawnBarFraction) * progressBar->width() >= 0.5) {
        drawnBarFraction = fraction;
        progressBar->update();
    }
}
