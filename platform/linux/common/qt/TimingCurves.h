#pragma once

#include <QEasingCurve>

// The standard timing curves (cubic Béziers from (0, 0) to (1, 1)), for the window fades and the views
// alike.
namespace TimingCurves {

QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();

}  // namespace TimingCurves
