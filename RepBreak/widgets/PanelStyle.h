#pragma once

#include <QBrush>
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPointF>
#include <QRectF>

class QPainter;

// Fonts, gradients, timing curves and soft shadows shared by the panel's views.
namespace PanelStyle {

//! The system font at a pixel size.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
//! The system's fixed-width font at a pixel size.
QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal);

//! accentCyan to accentMagenta, from the top-left to the bottom-right corner of the rectangle.
QBrush cyanToMagenta(const QRectF& rect);

// The classic ease curves (cubic Béziers).
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();

//! Progress of an animation that starts after the delay and repeats every period, optionally running
//! backwards on every second pass, shaped by the curve.
double repeating(double seconds, double delay, double period, bool reverses, const QEasingCurve& curve);

//! A blurred disc of the colour, as a shadow of a circle of the radius with the given blur radius.
void drawDiscShadow(QPainter& painter, QPointF centre, double radius, double blur, const QColor& color);
//! A blurred circle outline.
void drawBlurredRing(QPainter& painter, QPointF centre, double radius, double lineWidth, double blur,
                     const QColor& color);

}  // namespace PanelStyle
