#include "RepBreak/workout/views/CountdownRing.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"

namespace {
constexpr int side = 54;
constexpr double radius = 25;  // a 50 x 50 circle, stroked 4 wide
constexpr double animationSeconds = 1.0;
}  // namespace

CountdownRing::CountdownRing(FramePicture::Backdrop backdrop, QWidget* parent)
    : QWidget(parent), backdrop(std::move(backdrop)), frameTimer(new QTimer(this)) {
    setFixedSize(side, side);
    if (this->backdrop) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    connect(frameTimer, &QTimer::timeout, this, [this] { nextFrame(); });
}

void CountdownRing::setColor(const QColor& newColor) {
    color = newColor;
    update();
}

void CountdownRing::setNumber(std::int64_t newNumber) {
    number = newNumber;
    update();
}

void CountdownRing::animateTo(double fraction, double secondsPerTurn) {
    from = shown;
    to = fraction;
    started.start();
    // Half a pixel of the arc's end at the speed of one turn in the given seconds, at most 25 frames a
    // second.
    double pixelsPerSecond = 2 * M_PI * radius / std::max(secondsPerTurn, 1.0);
    frameTimer->start(std::clamp(static_cast<int>(500 / pixelsPerSecond), 40, 250));
    update();
}

void CountdownRing::jumpTo(double fraction) {
    frameTimer->stop();
    from = to = shown = fraction;
    update();
}

void CountdownRing::nextFrame() {
    double progress = std::min(static_cast<double>(started.elapsed()) / 1000 / animationSeconds, 1.0);
    shown = from + (to - from) * progress;
    if (progress >= 1) {
        frameTimer->stop();
    }
    update();
}

void CountdownRing::hideEvent(QHideEvent* event) {
    jumpTo(to);
    QWidget::hideEvent(event);
}

void CountdownRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backdrop) {
        backdrop(p, *this);
    }
    if (track.isNull() || track.devicePixelRatio() != devicePixelRatioF()) {
        track = FramePicture::layer(side, devicePixelRatioF(), [](QPainter& t) {
            t.setBrush(Qt::NoBrush);
            t.setPen(
                QPen(Palette::withOpacity(Qt::white, 0.1), 4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            t.drawEllipse(QPointF(), radius, radius);
        });
    }
    p.drawImage(0, 0, track);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    int span = static_cast<int>(std::lround(-shown * 360 * 16));  // clockwise from the top
    if (span != 0) {
        p.drawArc(circle, 90 * 16, span);
    }
    p.setFont(PanelStyle::monoFont(16, QFont::Bold));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QString::number(number));
}
