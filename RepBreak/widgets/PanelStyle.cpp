/*
 * Supplies the panel's views with fonts, easing curves, a gradient brush and soft shadows. Nothing
 * is blurred pixel by pixel: a shadow is one ellipse filled with a radial gradient whose stops
 * follow a Gaussian-blurred edge. Both shadow functions leave the painter's pen and brush changed,
 * so callers set their own afterwards.
 */
#include "RepBreak/widgets/PanelStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "platform/linux/common/qt/TimingCurves.h"

namespace PanelStyle {

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont monoFont(int pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QBrush cyanToMagenta(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0, 1, 1));
    gradient.setColorAt(1, QColor::fromRgbF(1, 0, 0.8f));
    return QBrush(gradient);
}

namespace {
// A Gaussian blur of a step edge: the share of the shape seen at signed distance d inside its edge.
double edge(double inside, double sigma) {
    // The normal distribution's cumulative share: 0.5 on the edge itself, about 0.84 one sigma
    // inside and 0.16 one sigma outside. Sigma must not be zero.
    return 0.5 * std::erfc(-inside / (sigma * std::sqrt(2.0)));
}
}  // namespace

QEasingCurve easeIn() {
    return TimingCurves::easeIn();
}
QEasingCurve easeOut() {
    return TimingCurves::easeOut();
}
QEasingCurve easeInOut() {
    return TimingCurves::easeInOut();
}

double repeating(double seconds, double delay, double period, bool reverses, const QEasingCurve& curve) {
    double t = seconds - delay;
    if (t <= 0) {
        return 0;
    }
    // With delay 1, period 2 and reverses, second 3.5 gives t = 2.5 and 1.25 passes; pass 1 is
    // odd, so 0.25 becomes 0.75. The period must not be zero.
    double passes = t / period;
    double whole = std::floor(passes);
    double fraction = passes - whole;
    if (reverses && static_cast<long long>(whole) % 2 == 1) {
        fraction = 1 - fraction;
    }
    return curve.valueForProgress(fraction);
}

namespace {
QColor scaled(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}
}  // namespace

void drawDiscShadow(QPainter& painter, QPointF centre, double radius, double blur, const QColor& color) {
    // The floor of 0.5 keeps edge() from dividing by zero when blur is 0.
    double sigma = std::max(blur / 2, 0.5);
    // Three sigma out, the edge has faded to about 0.1%, so the ellipse ends without a visible
    // rim.
    double outer = radius + 3 * sigma;
    QRadialGradient gradient(centre, outer);
    constexpr int stops = 24;
    for (int i = 0; i <= stops; ++i) {
        double r = outer * i / stops;
        gradient.setColorAt(static_cast<double>(i) / stops, scaled(color, edge(radius - r, sigma)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

void drawBlurredRing(QPainter& painter, QPointF centre, double radius, double lineWidth, double blur,
                     const QColor& color) {
    double sigma = std::max(blur / 2, 0.5);
    double outer = radius + lineWidth / 2 + 3 * sigma;
    QRadialGradient gradient(centre, outer);
    constexpr int stops = 32;
    for (int i = 0; i <= stops; ++i) {
        double r = outer * i / stops;
        // What lies past the inner edge less what lies past the outer. For lineWidth 2 and blur 4,
        // the middle of the line gets about 0.38, so a thin line never reaches the full colour.
        double coverage =
            edge(r - (radius - lineWidth / 2), sigma) - edge(r - (radius + lineWidth / 2), sigma);
        gradient.setColorAt(static_cast<double>(i) / stops, scaled(color, coverage));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

}  // namespace PanelStyle
