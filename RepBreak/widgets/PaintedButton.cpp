/*
 * Leaves a button's whole look to a function given at construction, while QAbstractButton handles
 * the clicks and passes them to the action.
 */
#include "RepBreak/widgets/PaintedButton.h"

#include <QPainter>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/Symbols.h"

// The action may be empty, and a click then does nothing. The painter is called without a check,
// so it must be set.
PaintedButton::PaintedButton(QSize size, Painter painter, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), fixedSize(size), painter(std::move(painter)) {
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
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

PaintedButton* PaintedButton::closeButton(Symbols& symbols, std::function<void()> action, QWidget* parent) {
    // The drawing function holds the symbols by reference, so they must outlive the button.
    auto* button = new PaintedButton(
        QSize(22, 22),
        [&symbols](QPainter& p, const QRect& r) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(Qt::white, 0.1));
            p.drawEllipse(QRectF(r));
            symbols.draw(p, QRectF(r), "xmark", 10, Palette::gray());
        },
        std::move(action), parent);
    button->setObjectName("close");
    return button;
}
