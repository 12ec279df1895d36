#include "platform/linux/screens/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

std::optional<Screens::Rect> QtScreens::primaryVisibleFrame() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return std::nullopt;
    }
    QRect area = screen->availableGeometry();
    return Rect{area.x(), area.y(), area.width(), area.height()};
}
