#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <cstdint>
#include <vector>

#include "RepBreak/widgets/FramePicture.h"

class FrameTimer;

// The workout's progress ring: a faint track, the arc of the time remaining and its number. A change of
// the arc runs linearly over one second; the ring shows a new frame only as often as the arc's end moves
// by half a pixel. The arc is the whole coloured circle shown through a sector, with a round cap at each
// end, so that every frame is made of pictures drawn once.
class CountdownRing : public FramePicture {
  public:
    //! The compositor may be none, and is not owned.
    CountdownRing(FramePicture::Backdrop backdrop, LayerCompositor* compositor, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setNumber(std::int64_t number);
    //! Moves the arc to the fraction over one second, from where it is now.
    void animateTo(double fraction, double secondsPerTurn);
    //! Shows the fraction at once.
    void jumpTo(double fraction);
    double fraction() const { return shown; }

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void advance();
    void showFrame();
    std::vector<LayerCompositor::Layer> layersNow(const QRectF& bounds);
    void renderPictures();

    LayerCompositor* compositor;
    FrameTimer* frameTimer;
    QElapsedTimer started;
    QColor color;
    std::int64_t number = 0;
    double from = 1;
    double to = 1;
    double shown = 1;
    QImage track;
    QImage circle;  // the arc at its full length
    QImage cap;
    QImage numberPicture;
    std::int64_t pictureNumber = -1;
    QColor pictureColor;
};
