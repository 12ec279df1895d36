/*
 * Builds the prompt that offers a workout: a header, a breathing message, a large round accept
 * button and a small decline button. One looping clock runs while the view is shown, and its ticks
 * repaint the message and the accept button. Their painters ask pulsePhase where each motion
 * stands, so the animation keeps no state beyond the clock and the pulse flag.
 */
#include "RepBreak/panel/WorkoutPromptView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include "RepBreak/panel/PaintedButton.h"
#include "RepBreak/panel/Palette.h"
#include "RepBreak/panel/PanelPicture.h"
#include "RepBreak/panel/PanelStyle.h"
#include "RepBreak/panel/PanelText.h"
#include "RepBreak/panel/Symbols.h"

WorkoutPromptView::WorkoutPromptView(Symbols& symbols, Callback onClose, Callback onAccept,
                                     Callback onDecline, QWidget* parent)
    : QWidget(parent), symbols(symbols), clock(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(16);
    root->addLayout(buildHeader(std::move(onClose)));
    root->addStretch();
    QWidget* message = buildMessage();
    root->addWidget(message, 0, Qt::AlignHCenter);
    root->addStretch();
    QWidget* letsGo = buildLetsGo(std::move(onAccept));
    root->addWidget(letsGo, 0, Qt::AlignHCenter);
    root->addStretch();
    root->addWidget(buildNotNow(std::move(onDecline)), 0, Qt::AlignHCenter);

    // The animated value itself is not used. The range only makes the clock emit valueChanged as
    // it runs, and the painters read the elapsed time instead.
    clock->setStartValue(0.0);
    clock->setEndValue(3600.0);
    clock->setDuration(3600 * 1000);
    clock->setLoopCount(-1);
    // Only the two animated widgets are redrawn on a tick; the header and NOT NOW stand still.
    connect(clock, &QVariantAnimation::valueChanged, this, [message, letsGo] {
        message->update();
        letsGo->update();
    });
}

double WorkoutPromptView::pulsePhase(double delay, double period, bool reverses,
                                     const QEasingCurve& curve) const {
    double t = clock->currentTime() / 1000.0;
    // Without a pulse the phase is 0, which draws the symbol and the disc at their plain size.
    return pulse ? PanelStyle::repeating(t, delay, period, reverses, curve) : 0;
}

QLayout* WorkoutPromptView::buildHeader(Callback onClose) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        new PanelText("REP-BREAK", PanelStyle::monoFont(14, QFont::Bold), PanelStyle::cyanToMagenta, this));
    header->addStretch();
    auto* close = PaintedButton::closeButton(symbols, std::move(onClose), this);
    header->addWidget(close);
    return header;
}

QWidget* WorkoutPromptView::buildMessage() {
    // Message block: the breathing hourglass and two lines.
    QFont first = PanelStyle::monoFont(13, QFont::Medium);
    QFont second = PanelStyle::monoFont(11);
    double firstHeight = QFontMetricsF(first).height();
    double secondHeight = QFontMetricsF(second).height();
    // The height adds up the symbol, two gaps of 12 and both lines; the painter's offsets 52 and
    // 64 + firstHeight follow the same sum, so change them together. Lines of 17 and 14 px give
    // 95.
    auto* message = new PanelPicture(
        QSize(260, static_cast<int>(40 + 12 + firstHeight + 12 + secondHeight)),
        [=, this](QPainter& p, const QRect& r) {
            double scale = 1 + 0.1 * pulsePhase(0, 1.0, true, PanelStyle::easeInOut());
            p.save();
            // The origin moves to the middle of the 40 px symbol so that it grows from its centre.
            // The restore below comes before the text, which keeps the lines from scaling with it.
            p.translate(r.width() / 2.0, 20);
            p.scale(scale, scale);
            this->symbols.draw(p, QRectF(-20, -20, 40, 40), "hourglass.tophalf.filled", 36,
                               PanelStyle::cyanToMagenta(QRectF(-18, -18, 36, 36)));
            p.restore();
            p.setFont(first);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 52, r.width(), firstHeight), Qt::AlignCenter,
                       "You've been waiting a while...");
            p.setFont(second);
            p.setPen(Palette::withOpacity(Palette::accentCyan(), 0.8));
            p.drawText(QRectF(0, 64 + firstHeight, r.width(), secondHeight), Qt::AlignCenter,
                       "Perfect time for a quick stretch!");
        },
        this);
    message->setObjectName("message");
    return message;
}

void WorkoutPromptView::paintRipples(QPainter& p, QPointF c) const {
    for (int i = 0; i < 3; ++i) {
        // Each ring starts 0.3 s after the one inside it, which makes the ripple travel outwards.
        double phase = pulsePhase(0.3 * i, 1.5, false, PanelStyle::easeOut());
        // The innermost ring has a radius of 55 at phase 0 and 71.5 at phase 1, while its opacity
        // falls from 0.3 to 0. Since the motion does not reverse, the ring has faded out before it
        // starts again small.
        double radius = (110 + 15 * i) / 2.0 * (1 + 0.3 * phase);
        p.setPen(QPen(Palette::withOpacity(Palette::accentMagenta(), (0.3 - 0.1 * i) * (1 - phase)), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, radius, radius);
    }
}

void WorkoutPromptView::paintDisc(QPainter& p, QPointF c) const {
    double scale = 1 + 0.05 * pulsePhase(0, 0.8, true, PanelStyle::easeInOut());
    // Moves and scales the painter without restoring it, so the caller must save and restore
    // around this call. Everything after is drawn about the origin; at phase 1 the radius of 50
    // appears as 52.5.
    p.translate(c);
    p.scale(scale, scale);
    PanelStyle::drawDiscShadow(p, QPointF(), 50, 15, Palette::withOpacity(Palette::accentMagenta(), 0.8));
    QRadialGradient disc(QPointF(), 50);
    disc.setColorAt(0, Palette::accentMagenta());
    disc.setColorAt(1, Palette::accentPurple());
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(), 50, 50);
}

void WorkoutPromptView::paintCaption(QPainter& p, const QRect& r) const {
    QPointF c = QRectF(r).center();
    QFont caption = PanelStyle::monoFont(11, QFont::Black);
    double captionHeight = QFontMetricsF(caption).height();
    // Centres the symbol, a 2 px gap and the caption as one block. With a 14 px caption the block
    // is 40 high, so around a centre of 75 the symbol starts at 55 and the caption at 81.
    double top = c.y() - (24 + 2 + captionHeight) / 2;
    symbols.draw(p, QRectF(c.x() - 12, top, 24, 24), "figure.run", 24, QColor(Qt::white));
    p.setFont(caption);
    p.setPen(Qt::white);
    p.drawText(QRectF(r.left(), top + 26, r.width(), captionHeight), Qt::AlignCenter, "LET'S GO");
}

QWidget* WorkoutPromptView::buildLetsGo(Callback onAccept) {
    // LET'S GO: ripples, the disc and its caption. The frame fits the largest ring at its largest.
    auto* letsGo = new PaintedButton(
        QSize(150, 150),
        [this](QPainter& p, const QRect& r) {
            QPointF c = QRectF(r).center();
            p.save();
            p.setClipping(false);
            // The rings go first so that the disc covers them where they meet. The caption waits
            // until after the restore, so it keeps its size while the disc pulses.
            paintRipples(p, c);
            paintDisc(p, c);
            p.restore();
            paintCaption(p, r);
        },
        std::move(onAccept), this);
    letsGo->setObjectName("letsGo");
    return letsGo;
}

QWidget* WorkoutPromptView::buildNotNow(Callback onDecline) {
    QFont notNowFont = PanelStyle::monoFont(9, QFont::Medium);
    QFontMetricsF notNowMetrics(notNowFont);
    // The size follows the font: 16 px are added at each side of the text and 6 px above and below
    // it.
    auto* notNow = new PaintedButton(
        QSize(static_cast<int>(notNowMetrics.horizontalAdvance("NOT NOW") + 32),
              static_cast<int>(notNowMetrics.height() + 12)),
        [notNowFont](QPainter& p, const QRect& r) {
            QPainterPath capsule;
            // A corner radius of half the height rounds the ends into full semicircles.
            capsule.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
            p.fillPath(capsule, Palette::withOpacity(Qt::white, 0.05));
            p.setFont(notNowFont);
            p.setPen(Palette::gray());
            p.drawText(r, Qt::AlignCenter, "NOT NOW");
        },
        std::move(onDecline), this);
    notNow->setObjectName("notNow");
    return notNow;
}

void WorkoutPromptView::clearPulse() {
    // Cleared before the repaint is requested, so that the next paint shows the resting state.
    pulse = false;
    clock->stop();
    update();
}

void WorkoutPromptView::showEvent(QShowEvent* event) {
    // Every showing starts the pulse afresh, not only the first one.
    pulse = true;
    // clearPulse stopped the clock on hiding, so this begins again at time zero and each showing
    // opens at the same point of the motion.
    clock->start();
    QWidget::showEvent(event);
}

void WorkoutPromptView::hideEvent(QHideEvent* event) {
    clearPulse();
    QWidget::hideEvent(event);
}
