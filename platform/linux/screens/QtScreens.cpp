/*
 * Copies Qt's screen geometry and pointer position into the port's plain types, in Qt's
 * device-independent pixels with y growing downwards. Each call asks Qt afresh, so nothing goes
 * stale when screens change.
 */
#include "platform/linux/screens/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

std::optional<Screens::Rect> QtScreens::primaryVisibleFrame() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Qt has no primary screen while none is connected.
    if (!screen) {
        return std::nullopt;
    }
    QRect area = screen->availableGeometry();
    return Rect{area.x(), area.y(), area.width(), area.height()};
}

std::vector<Screens::Screen> QtScreens::screens() const {
    std::vector<Screen> all;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect frame = screen->geometry();
        // The frame is the full screen; this area leaves out panels and docks where the platform
        // reports them.
        QRect area = screen->availableGeometry();
        all.push_back({{frame.x(), frame.y(), frame.width(), frame.height()},
                       {area.x(), area.y(), area.width(), area.height()},
                       screen == primary});
    }
    return all;
}

std::optional<Screens::Point> QtScreens::pointerLocation() const {
    if (QGuiApplication::screens().isEmpty()) {
        return std::nullopt;
    }
    QPoint at = QCursor::pos();
    return Point{at.x(), at.y()};
}
