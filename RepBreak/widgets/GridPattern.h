#pragma once

#include <QSizeF>
#include <vector>

class QPainter;

// The fine grid behind the panel: white lines 0.5 wide every 20 px, including the far edge when the size
// is a whole multiple of 20. Callers dim it.
class GridPattern {
  public:
    //! Offsets of the lines across an extent: 0, 20, ... up to and including the extent.
    static std::vector<double> lineOffsets(double extent);
    static void draw(QPainter& painter, const QSizeF& size);
};
