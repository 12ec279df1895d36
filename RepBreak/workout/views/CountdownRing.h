#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "RepBreak/widgets/FramePicture.h"

class QTimer;

// The workout's progress ring: a faint track, the arc of the time remaining and its number. A change of
// the arc runs linearly over one second; the ring repaints only as often as the arc's end moves by half a
// pixel, painting the card behind itself.
class CountdownRing : public QWidget {
  public:
    CountdownRing(FramePicture::Backdrop backdrop, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setNumber(std::int64_t number);
    //! Moves the arc to the fraction over one second, from where it is now.
    void animateTo(double fraction, double secondsPerTurn);
    //! Shows the fraction at once.
    void jumpTo(double fraction);
    double fraction() const { return shown; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void nextFrame();

    FramePicture::Backdrop backdrop;
    QTimer* frameTimer;
    QElapsedTimer started;
    QColor color;
    std::int64_t number = 0;
    double from = 1;
    double to = 1;
    double shown = 1;
    QImage track;
};
