#pragma once

#include <QColor>

// The panel's four colours; everything else is a standard named colour or one of these, dimmed.
namespace Palette {

inline QColor accentCyan() {
    return QColor::fromRgbF(0.0f, 1.0f, 1.0f);
}
inline QColor accentMagenta() {
    return QColor::fromRgbF(1.0f, 0.0f, 0.8f);
}
inline QColor accentPurple() {
    return QColor::fromRgbF(0.6f, 0.2f, 1.0f);
}
inline QColor backgroundDark() {
    return QColor::fromRgbF(0.05f, 0.05f, 0.1f);
}
// The toolkit's standard named colours that the panel uses.
inline QColor gray() {
    return QColor::fromRgbF(0.557f, 0.557f, 0.576f);
}
inline QColor green() {
    return QColor::fromRgbF(0.196f, 0.843f, 0.294f);
}

//! The colour with its alpha multiplied by the opacity.
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace Palette
