/*
 * Gives a widget a fixed size and a translucent background, and hands each repaint to the stored
 * function with antialiasing switched on.
 */
#include "RepBreak/widgets/PanelPicture.h"

#include <QPainter>

PanelPicture::PanelPicture(QSize size, Painter painter, QWidget* parent)
    : QWidget(parent), painter(std::move(painter)) {
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    painter(p, rect());
}
