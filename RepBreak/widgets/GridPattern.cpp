/*
 * Computes evenly spaced line positions and draws them as a grid across a given size.
 */
#include "RepBreak/widgets/GridPattern.h"

#include <QPainter>

// An extent of 45 gives 0, 20 and 40; zero gives the single line at 0, and a negative extent none.
std::vector<double> GridPattern::lineOffsets(double extent) {
    std::vector<double> offsets;
    for (int i = 0;; ++i) {
        double offset = i * 20.0;  // from the index, so no error accumulates
        if (offset > extent) {
            break;
        }
        offsets.push_back(offset);
    }
    return offsets;
}

void GridPattern::draw(QPainter& painter, const QSizeF& size) {
    painter.save();
    painter.setPen(QPen(Qt::white, 0.5));
    for (double x : lineOffsets(size.width())) {
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    for (double y : lineOffsets(size.height())) {
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    painter.restore();
}
