/*
 * Prepares a panel's top-level widget and its content, and turns a rounded rectangle into a region
 * of whole-pixel rectangles.
 */
#include "platform/linux/panelwindow/PanelCard.h"

#include <QPainterPath>

void PanelCard::host(QWidget& panel, int width, int height, std::unique_ptr<QWidget> content) {
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.setFocusPolicy(Qt::NoFocus);
    panel.setFixedSize(width, height);
    if (content) {
        // Released because setParent makes the panel the owner, which deletes the content with
        // itself.
        QWidget* hosted = content.release();
        hosted->setParent(&panel);
        hosted->setGeometry(0, 0, width, height);
        hosted->show();
    }
}

QRegion PanelCard::region(QSize size, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}
