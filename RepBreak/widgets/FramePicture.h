#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

// A picture that changes with every frame of an animation. It paints the card behind itself, so that a
// frame repaints this widget alone and not the translucent widgets beneath it.
class FramePicture : public QWidget {
  public:
    //! Paints whatever lies behind the widget (the card), covering its whole rectangle.
    using Backdrop = std::function<void(QPainter& painter, const QWidget& onto)>;
    using Painter = std::function<void(QPainter&, const QRect&)>;

    FramePicture(QSize size, Backdrop backdrop, Painter painter, QWidget* parent = nullptr);

    //! An antialiased transparent square of the side in device-independent pixels at the ratio, with the
    //! painter's origin at its centre: one pre-rendered step of an animation.
    static QImage layer(int side, qreal devicePixelRatio, const std::function<void(QPainter&)>& draw);
    //! Copies the layer centred on the point.
    static void drawCentred(QPainter& painter, QPointF centre, const QImage& image);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Backdrop backdrop;
    Painter painter;
};

// Pre-rendered steps of one animated layer, made on first use and dropped with release().
class LayerSteps {
  public:
    using Render = std::function<QImage(int step)>;
    LayerSteps(int steps, Render render) : steps(steps), render(std::move(render)) {}

    int count() const { return steps; }
    //! The step nearest to the phase (0 to 1).
    const QImage& at(double phase);
    void release() { images.clear(); }

  private:
    int steps;
    Render render;
    std::vector<QImage> images;
};
