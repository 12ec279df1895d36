/*
 * Shows animation frames made of image layers over a painted backdrop. nextFrame hands the frame
 * to the compositor when it can and otherwise schedules paintEvent, which draws the same layers
 * with QPainter; both ask the layers callback anew. The backdrop is cached as an image for the
 * compositor only, and is dropped when the widget moves or hides and remade when the pixel ratio
 * changes. LayerSteps keeps rendered images by step, so a repeated phase costs no new drawing.
 */
#include "RepBreak/widgets/FramePicture.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/linux/common/qt/PaintThreads.h"

namespace {

// The sector of a layer of the size centred on the point, as the compositor's layers count it; Qt counts
// from three o'clock, counter-clockwise.
QPainterPath sector(QPointF centre, QSizeF size, double from, double degrees) {
    // The full diagonal, so the arc lies beyond the corners and only the two straight edges cut
    // the layer: for 100 x 100 the radius is 141, while a corner is 71 from the centre.
    double radius = std::hypot(size.width(), size.height());
    QPainterPath path(centre);
    // Angles count clockwise from twelve o'clock, which is 90 in Qt: from 0 over 90 degrees covers
    // twelve to three o'clock.
    path.arcTo(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), 90 - from, -degrees);
    path.closeSubpath();
    return path;
}

}  // namespace

FramePicture::FramePicture(QSize size, Backdrop backdrop, Layers layers, LayerCompositor* compositor,
                           QWidget* parent)
    : QWidget(parent), backdrop(std::move(backdrop)), layers(std::move(layers)), compositor(compositor) {
    setFixedSize(size);
    // Reads the member because the parameter has been moved from. An opaque widget is not cleared
    // by Qt before painting, so the backdrop must cover all of it.
    setAttribute(this->backdrop ? Qt::WA_OpaquePaintEvent : Qt::WA_TranslucentBackground);
}

// Calls the compositor, which therefore has to outlive this widget.
FramePicture::~FramePicture() {
    if (compositor) {
        compositor->release(*this);
    }
}

// A side of 40 at ratio 1.5 gives 60 x 60 pixels, while draw still works in units of 40 with the
// origin moved to (20, 20).
QImage FramePicture::layer(int side, qreal devicePixelRatio, const std::function<void(QPainter&)>& draw) {
    QImage image(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // The image is captured by reference and returned right afterwards, so the painting must be
    // complete when paintWhole returns.
    PaintThreads::paintWhole([&] {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(side / 2.0, side / 2.0);
        draw(p);
    });
    return image;
}

void FramePicture::drawCentred(QPainter& painter, QPointF centre, const QImage& image) {
    QSizeF size = image.deviceIndependentSize();
    painter.drawImage(centre - QPointF(size.width() / 2, size.height() / 2), image);
}

void FramePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backdrop) {
        backdrop(p, *this);
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (const LayerCompositor::Layer& layer : layers(QRectF(rect()))) {
        if (!layer.image || layer.opacity <= 0 || layer.sweepDegrees <= 0) {
            continue;
        }
        QPointF centre(layer.centreX, layer.centreY);
        if (layer.sweepDegrees < 360) {
            // Set before any rotation, so quarter turns rotate the image but not the visible
            // sector.
            p.setClipPath(
                sector(centre, layer.image->deviceIndependentSize(), layer.sweepFrom, layer.sweepDegrees));
        }
        p.setOpacity(layer.opacity);
        // The remainder keeps its sign: 5 turns rotate by 90 degrees, -1 by -90.
        if (layer.quarterTurns % 4 != 0) {
            p.save();
            p.translate(centre);
            p.rotate(90.0 * (layer.quarterTurns % 4));
            drawCentred(p, QPointF(), *layer.image);
            p.restore();
        } else {
            drawCentred(p, centre, *layer.image);
        }
        // Otherwise this layer's sector would also clip the next layer.
        p.setClipping(false);
    }
}

bool FramePicture::nextFrame() {
    // Without the card behind it, or under another widget, only a repaint shows the frame as it must look.
    if (compositor && backdrop && !isCovered() &&
        compositor->present(*this, backdropImage(), layers(QRectF(rect())))) {
        return true;
    }
    update();
    return false;
}

// Walks up to the window, moving the area into each parent's coordinates and testing the siblings
// above at that level. A 40 x 40 picture at (10, 5) is covered by a visible sibling whose
// rectangle starts at (45, 0) and measures 20 x 20. Only rectangles count, so a transparent
// sibling covers too.
bool FramePicture::isCovered() const {
    // Later children lie above earlier ones.
    QRect area = rect();
    for (const QWidget* child = this; !child->isWindow() && child->parentWidget();
         child = child->parentWidget()) {
        area.translate(child->pos());
        const QObjectList& siblings = child->parentWidget()->children();
        for (auto it = std::find(siblings.begin(), siblings.end(), child) + 1; it < siblings.end(); ++it) {
            // The list also holds layouts and other objects that are not widgets.
            auto* sibling = qobject_cast<QWidget*>(*it);
            if (sibling && !sibling->isWindow() && sibling->isVisible() &&
                sibling->geometry().intersects(area)) {
                return true;
            }
        }
    }
    return false;
}

// Needs a backdrop to call; nextFrame checks for one first.
const QImage& FramePicture::backdropImage() {
    qreal ratio = devicePixelRatioF();
    if (backdropPicture.isNull() || backdropPicture.devicePixelRatio() != ratio) {
        backdropPicture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        backdropPicture.setDevicePixelRatio(ratio);
        backdropPicture.fill(Qt::transparent);
        QPainter p(&backdropPicture);
        backdrop(p, *this);
    }
    return backdropPicture;
}

void FramePicture::moveEvent(QMoveEvent* event) {
    // The card behind it is another part of the card now; the layers are the same.
    if (compositor && !backdropPicture.isNull()) {
        // Must come before the cached image is dropped, because the compositor is told which
        // picture to forget.
        compositor->forget(*this, backdropPicture);
    }
    backdropPicture = QImage();
    // Qt would move what it last painted, which frames composited since have left behind.
    update();
    QWidget::moveEvent(event);
}

void FramePicture::hideEvent(QHideEvent* event) {
    backdropPicture = QImage();
    if (compositor) {
        compositor->release(*this);
    }
    QWidget::hideEvent(event);
}

// Both ends count, so 10 steps make 11 images: phase 0.34 takes image 3 and phase 1 takes image
// 10. Clamping keeps the index in range. The resize changes something only on first use or after
// release(), which also ends the life of the returned reference.
const QImage& LayerSteps::at(double phase) {
    images.resize(static_cast<std::size_t>(steps + 1));
    auto step = static_cast<int>(std::lround(std::clamp(phase, 0.0, 1.0) * steps));
    QImage& image = images[static_cast<std::size_t>(step)];
    if (image.isNull()) {
        image = render(step);
    }
    return image;
}
