#include "RepBreak/panel/MonitoringDisplay.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <cmath>

#include "RepBreak/panel/ActionButton.h"
#include "RepBreak/panel/PaintedButton.h"
#include "RepBreak/panel/Palette.h"
#include "RepBreak/panel/PanelPicture.h"
#include "RepBreak/panel/PanelStyle.h"
#include "RepBreak/panel/PanelText.h"
#include "RepBreak/panel/Symbols.h"
#include "platform/NumberText.h"

namespace {

constexpr int orbSide = 170;  // the widest ring: 120 + 2 x 25

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MonitoringDisplay::MonitoringDisplay(Symbols& symbols, std::weak_ptr<VibeDetector> detector, Callback onClose,
                                     Callback onSkip, Callback onWorkout, QWidget* parent)
    : QWidget(parent),
      symbols(symbols),
      detector(std::move(detector)),
      clock(new QVariantAnimation(this)),
      barAnimation(new QVariantAnimation(this)) {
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
            auto d = this->detector.lock();
            bool waiting = d && d->isWaitingForGeneration.get();
            bool inTool = d && d->isInAITool.get();
            QPointF centre = QRectF(r).center();
            if (waiting) {
                PanelStyle::drawDiscShadow(p, centre, 4, 4, Palette::accentCyan());
            }
            p.setPen(Qt::NoPen);
            p.setBrush(waiting ? Palette::accentCyan() : inTool ? Palette::accentPurple() : Palette::gray());
            p.drawEllipse(centre, 4, 4);
        },
        this);
    header->addWidget(dot);
    auto* close = new PaintedButton(
        QSize(22, 22),
        [this](QPainter& p, const QRect& r) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(Qt::white, 0.1));
            p.drawEllipse(QRectF(r));
            this->symbols.draw(p, QRectF(r), "xmark", 10, Palette::gray());
        },
        std::move(onClose), this);
    close->setObjectName("close");
    close->setToolTip("Dismiss for this session");
    header->addWidget(close);
    root->addLayout(header);
    root->addStretch();

    // The orb: rings, glowing core and the scanning arc.
    orb = new PanelPicture(
        QSize(orbSide, orbSide),
        [this](QPainter& p, const QRect& r) {
            double t = animationSeconds();
            QPointF c = QRectF(r).center();
            for (int i = 0; i < 3; ++i) {
                double phase =
                    pulsing ? PanelStyle::repeating(t, 0.2 * i, 1.5, true, PanelStyle::easeInOut()) : 0;
                double radius = (120 + 25 * i) / 2.0 * (1 + 0.1 * phase);
                p.setPen(QPen(Palette::withOpacity(Palette::accentCyan(), 0.3 - 0.1 * i), 2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, radius, radius);
            }
            double coreScale =
                1 + 0.05 * (pulsing ? PanelStyle::repeating(t, 0, 1.2, true, PanelStyle::easeInOut()) : 0);
            p.save();
            p.translate(c);
            p.scale(coreScale, coreScale);
            PanelStyle::drawDiscShadow(p, QPointF(), 50, 40,
                                       Palette::withOpacity(Palette::accentMagenta(), glow * 0.5));
            PanelStyle::drawDiscShadow(p, QPointF(), 50, 20,
                                       Palette::withOpacity(Palette::accentCyan(), glow));
            QRadialGradient core(QPointF(), 50);
            core.setColorAt(0, Palette::withOpacity(Palette::accentCyan(), 0.6));
            core.setColorAt(0.5, Palette::withOpacity(Palette::accentPurple(), 0.4));
            core.setColorAt(1, Palette::backgroundDark());
            p.setPen(Qt::NoPen);
            p.setBrush(core);
            p.drawEllipse(QPointF(), 50, 50);
            PanelStyle::drawBlurredRing(p, QPointF(), 49, 2, 4, Palette::accentCyan());
            QRectF glyphRect(-50, -50, 100, 100);
            this->symbols.draw(p, glyphRect, "figure.run", 36,
                               PanelStyle::cyanToMagenta(QRectF(-18, -18, 36, 36)));
            QFont label = PanelStyle::monoFont(7, QFont::Bold);
            p.setFont(label);
            p.setPen(Palette::withOpacity(Palette::accentCyan(), 0.5));
            p.drawText(QRectF(-50, -50, 100, 94), Qt::AlignHCenter | Qt::AlignBottom, "SPLINE");
            p.restore();
            // The scanning arc: the first 30 % of the circle from three o'clock, clockwise, turning once
            // every 4 s.
            double angle = std::fmod(t / 4.0, 1.0) * 360.0;
            p.save();
            p.translate(c);
            p.rotate(angle);
            QRectF arcRect(-55, -55, 110, 110);
            QLinearGradient gradient(arcRect.topLeft(), arcRect.bottomRight());
            gradient.setColorAt(0, Palette::accentCyan());
            gradient.setColorAt(1, Palette::accentMagenta());
            p.setPen(QPen(QBrush(gradient), 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(arcRect, 0, -static_cast<int>(0.3 * 360 * 16));
            p.restore();
        },
        this);
    orb->setObjectName("orb");
    root->addWidget(orb, 0, Qt::AlignHCenter);
    root->addStretch();

    // Status section.
    auto* status = new QVBoxLayout;
    status->setContentsMargins(0, 8, 0, 8);
    status->setSpacing(6);
    appRow = new QWidget(this);
    auto* appLayout = new QHBoxLayout(appRow);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->setSpacing(6);
    appLayout->addStretch();
    appSymbol = new PanelPicture(
        QSize(12, 12),
        [this](QPainter& p, const QRect& r) {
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
    progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(20, 0, 20, 0);
    progressLayout->setSpacing(3);
    progressBar = new PanelPicture(
        QSize(220, 5),
        [this](QPainter& p, const QRect& r) {
            QPainterPath track;
            track.addRoundedRect(QRectF(r), 3, 3);
            p.fillPath(track, Palette::withOpacity(Qt::white, 0.1));
            double width = std::clamp(barFraction, 0.0, 1.0) * r.width();
            if (width > 0) {
                QPainterPath fill;
                QRectF fillRect(0, 0, width, r.height());
                fill.addRoundedRect(fillRect, 3, 3);
                p.fillPath(fill, PanelStyle::cyanToMagenta(fillRect));
            }
        },
        progress);
    progressBar->setObjectName("progressBar");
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

    // One clock drives every looping animation; only the orb depends on it.
    clock->setStartValue(0.0);
    clock->setEndValue(3600.0);
    clock->setDuration(3600 * 1000);
    clock->setLoopCount(-1);
    // 30 frames a second are plenty for slow pulses and a 4 s revolution, at half the cost of 60.
    connect(clock, &QVariantAnimation::valueChanged, orb, [this] {
        int now = clock->currentTime();
        if (now - lastFrame >= 33 || now < lastFrame) {
            lastFrame = now;
            orb->update();
        }
    });
    barAnimation->setDuration(500);
    connect(barAnimation, &QVariantAnimation::valueChanged, progressBar, [this](const QVariant& value) {
        barFraction = value.toDouble();
        progressBar->update();
    });

    if (auto d = this->detector.lock()) {
        subscriptions.push_back(d->currentState.subscribe([this](const VibeState&) { render(); }));
        subscriptions.push_back(d->currentApp.subscribe([this](const auto&) { render(); }));
        subscriptions.push_back(d->isInAITool.subscribe([this](bool) { render(); }));
        subscriptions.push_back(d->isWaitingForGeneration.subscribe([this](bool) { render(); }));
        subscriptions.push_back(d->waitingDuration.subscribe([this](double) {
            auto current = this->detector.lock();
            if (!current) {
                return;
            }
            barAnimation->stop();
            if (isVisible()) {
                barAnimation->setStartValue(barFraction);
                barAnimation->setEndValue(
                    std::min(current->waitingDuration.get() / current->workoutTriggerDuration, 1.0));
                barAnimation->start();
            }
            render();
        }));
    }
    render();
}

double MonitoringDisplay::animationSeconds() const {
    return clock->currentTime() / 1000.0;
}

void MonitoringDisplay::setGlowIntensity(double value) {
    if (value == glow) {
        return;
    }
    // Drawn with the next frame of the orb's clock, which runs whenever this display is on screen.
    glow = value;
}

void MonitoringDisplay::showEvent(QShowEvent* event) {
    pulsing = true;
    if (clock->state() == QAbstractAnimation::Paused) {
        clock->resume();
    } else if (clock->state() == QAbstractAnimation::Stopped) {
        clock->start();
    }
    QWidget::showEvent(event);
}

void MonitoringDisplay::hideEvent(QHideEvent* event) {
    // Nothing re-renders a hidden panel.
    if (clock->state() == QAbstractAnimation::Running) {
        clock->pause();
    }
    barAnimation->stop();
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
    if (barAnimation->state() != QAbstractAnimation::Running) {
        barFraction = std::min(d->waitingDuration.get() / d->workoutTriggerDuration, 1.0);
    }
    dot->update();
    appSymbol->update();
    progressBar->update();
}
