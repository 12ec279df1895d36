/*
 * Builds each easing curve from one cubic Bézier segment, whose two control points alone set its
 * shape.
 */
#include "platform/linux/common/qt/TimingCurves.h"

#include <QPointF>

namespace TimingCurves {

namespace {
QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt starts the spline at (0, 0) itself; only the end is given.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}
}  // namespace

QEasingCurve easeIn() {
    return bezier(0.42, 0, 1, 1);
}
QEasingCurve easeOut() {
    return bezier(0, 0, 0.58, 1);
}
QEasingCurve easeInOut() {
    return bezier(0.42, 0, 0.58, 1);
}

}  // namespace TimingCurves
