#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/LayerCompositor.h"

// A picture that changes with every frame of an animation: pre-rendered layers over the card behind it.
// It paints the card itself, so that a frame repaints this widget alone and not the translucent widgets
// beneath it; with a compositor, a frame is composited on screen without a repaint at all.
class FramePicture : public QWidget {
  public:
    //! Paints whatever lies behind the widget (the card), covering its whole rectangle.
    using Backdrop = std::function<void(QPainter& painter, const QWidget& onto)>;
    //! The layers of the frame to show now, back to front, centred in the widget's pixels.
    using Layers = std::function<std::vector<LayerCompositor::Layer>(const QRectF& bounds)>;

    //! The compositor may be none, and is not owned.
    FramePicture(QSize size, Backdrop backdrop, Layers layers, LayerCompositor* compositor,
                 QWidget* parent = nullptr);
    ~FramePicture() override;

    //! Shows the frame of this moment: true when it went to the compositor, which then needs a flush.
    bool nextFrame();
    //! Whether a visible widget of the same window lies over part of this one.
    bool isCovered() const;

    //! An antialiased transparent square of the side in device-independent pixels at the ratio, with the
    //! painter's origin at its centre: one pre-rendered step of an animation.
    static QImage layer(int side, qreal devicePixelRatio, const std::function<void(QPainter&)>& draw);
    //! Copies the layer centred on the point.
    static void drawCentred(QPainter& painter, QPointF centre, const QImage& image);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    const QImage& backdropImage();

    Backdrop backdrop;
    Layers layers;
    LayerCompositor* compositor;
    QImage backdropPicture;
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
