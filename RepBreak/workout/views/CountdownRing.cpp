/*
 * Paints a circular countdown from four cached pictures: track, full circle, round cap and number.
 * animateTo() notes the start and target fractions and starts the frame timer; advance() then
 * interpolates by elapsed time and asks for a frame, for which layersNow() refreshes stale
 * pictures and places them. jumpTo() bypasses the timer. The movement lives in from, to and shown,
 * and shown is what gets drawn.
 */
#include "RepBreak/workout/views/CountdownRing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "RepBreak/widgets/FrameTimer.h"
#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"

namespace {
// The diameter of 50 plus half the 4 px stroke on either side.
constexpr int side = 54;
constexpr double radius = 25;  // a 50 x 50 circle, stroked 4 wide
constexpr double animationSeconds = 1.0;
}  // namespace

CountdownRing::CountdownRing(FramePicture::Backdrop backdrop, LayerCompositor* compositor, QWidget* parent)
    : FramePicture(
          QSize(side, side), std::move(backdrop), [this](const QRectF& bounds) { return layersNow(bounds); },
          compositor, parent),
      compositor(compositor),
      frameTimer(new FrameTimer(this, [this] { advance(); })) {}

void CountdownRing::setColor(const QColor& newColor) {
    color = newColor;
    update();
}

void CountdownRing::setNumber(std::int64_t newNumber) {
    number = newNumber;
    showFrame();
}

void CountdownRing::animateTo(double fraction, double secondsPerTurn) {
    // Starting at the fraction shown keeps the arc from leaping when a new target arrives in
    // mid-movement.
    from = shown;
    to = fraction;
    started.start();
    // Half a pixel of the arc's end at the speed of one turn in the given seconds, at most 25 frames a
    // second.
    double pixelsPerSecond = 2 * M_PI * radius / std::max(secondsPerTurn, 1.0);
    // A 30 s turn moves 157 / 30 = 5.2 px a second, so half a pixel takes 95 ms; a 10 s turn would
    // give 31 ms and is held at 40.
    frameTimer->start(std::clamp(static_cast<int>(500 / pixelsPerSecond), 40, 250));
    showFrame();
}

void CountdownRing::jumpTo(double fraction) {
    frameTimer->stop();
    from = to = shown = fraction;
    update();
}

void CountdownRing::advance() {
    double progress = std::min(static_cast<double>(started.elapsed()) / 1000 / animationSeconds, 1.0);
    shown = from + (to - from) * progress;
    if (progress >= 1) {
        frameTimer->stop();
    }
    showFrame();
}

void CountdownRing::showFrame() {
    if (nextFrame()) {
        compositor->flush();
    }
}

void CountdownRing::hideEvent(QHideEvent* event) {
    // Stops the frame timer and settles on the target at once, so a hidden ring animates nothing.
    jumpTo(to);
    FramePicture::hideEvent(event);
}

void CountdownRing::renderPictures() {
    qreal ratio = devicePixelRatioF();
    if (track.isNull() || track.devicePixelRatio() != ratio) {
        track = FramePicture::layer(side, ratio, [](QPainter& t) {
            t.setBrush(Qt::NoBrush);
            t.setPen(
                QPen(Palette::withOpacity(Qt::white, 0.1), 4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            t.drawEllipse(QPointF(), radius, radius);
        });
        // Values that match no set colour and no countdown number, so a new pixel ratio redraws
        // the pictures below too.
        pictureColor = QColor();
        pictureNumber = -1;
    }
    if (pictureColor != color) {
        pictureColor = color;
        circle = FramePicture::layer(side, ratio, [this](QPainter& t) {
            t.setBrush(Qt::NoBrush);
            t.setPen(QPen(color, 4, Qt::SolidLine, Qt::FlatCap));
            t.drawEllipse(QPointF(), radius, radius);
        });
        // Radius 2 is half the stroke width, so the cap rounds off the arc's flat end.
        cap = FramePicture::layer(6, ratio, [this](QPainter& t) {
            t.setPen(Qt::NoPen);
            t.setBrush(color);
            t.drawEllipse(QPointF(), 2, 2);
        });
    }
    if (pictureNumber != number) {
        pictureNumber = number;
        numberPicture = FramePicture::layer(side, ratio, [this](QPainter& t) {
            t.setFont(PanelStyle::monoFont(16, QFont::Bold));
            t.setPen(Qt::white);
            t.drawText(QRectF(-side / 2.0, -side / 2.0, side, side), Qt::AlignCenter,
                       QString::number(number));
        });
    }
}

std::vector<LayerCompositor::Layer> CountdownRing::layersNow(const QRectF& bounds) {
    renderPictures();
    QPointF c = bounds.center();
    std::vector<LayerCompositor::Layer> layers{{&track, c.x(), c.y(), 1}};
    // In sixteenths of a degree, as Qt draws arcs, clockwise from the top.
    double degrees = std::round(std::clamp(shown, 0.0, 1.0) * 360 * 16) / 16;
    // An empty arc gets no caps, which would otherwise leave a dot at the top. At 0.25 the sector
    // is 90 degrees and the second cap lies 25 px right of the centre.
    if (degrees > 0) {
        layers.push_back({&circle, c.x(), c.y(), 1, 0, degrees});
        for (double angle : {0.0, degrees}) {
            double a = angle * M_PI / 180;
            layers.push_back({&cap, c.x() + radius * std::sin(a), c.y() - radius * std::cos(a), 1});
        }
    }
    layers.push_back({&numberPicture, c.x(), c.y(), 1});
    return layers;
}
