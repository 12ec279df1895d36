/*
 * Draws a fixed-size button through the caller's painter and runs the caller's action on each
 * click.
 */
#include "RepBreak/panel/PaintedButton.h"

#include <QPainter>

PaintedButton::PaintedButton(QSize size, Painter painter, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), fixedSize(size), painter(std::move(painter)) {
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty action is allowed; calling an empty std::function would throw.
        if (action) {
            action();
        }
    });
}

void PaintedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter(p, rect());
}
