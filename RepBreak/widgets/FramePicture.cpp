#include "RepBreak/widgets/FramePicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

FramePicture::FramePicture(QSize size, Backdrop backdrop, Painter painter, QWidget* parent)
    : QWidget(parent), backdrop(std::move(backdrop)), painter(std::move(painter)) {
    setFixedSize(size);
    setAttribute(this->backdrop ? Qt::WA_OpaquePaintEvent : Qt::WA_TranslucentBackground);
}

QImage FramePicture::layer(int side, qreal devicePixelRatio, const std::function<void(QPainter&)>& draw) {
    QImage image(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(side / 2.0, side / 2.0);
    draw(p);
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
    p.setRenderHint(QPainter::TextAntialiasing);
    painter(p, rect());
}

const QImage& LayerSteps::at(double phase) {
    images.resize(static_cast<std::size_t>(steps + 1));
    auto step = static_cast<int>(std::lround(std::clamp(phase, 0.0, 1.0) * steps));
    QImage& image = images[static_cast<std::size_t>(step)];
    if (image.isNull()) {
        image = render(step);
    }
    return image;
}
