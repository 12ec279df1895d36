/*
 * Times and draws a tool tip for a panel that paints its own frames. hover stores text and place
 * as pending and starts the timer; when that fires they become the shown ones and changed asks for
 * a new frame, in which paint draws them.
 */
#include "platform/linux/panelwindow/PanelToolTip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

namespace {

// As long as Qt waits before it shows a tool tip of its own.
constexpr int restMs = 700;
constexpr int padding = 4;
constexpr int gap = 4;

}  // namespace

PanelToolTip::PanelToolTip(std::function<void()> changed) : changed(std::move(changed)) {
    delay.setSingleShot(true);
    delay.setInterval(restMs);
    QObject::connect(&delay, &QTimer::timeout, [this] {
        text = pending;
        anchor = pendingAnchor;
        // Plain changed would name the constructor's parameter here, which the lambda does not
        // capture.
        this->changed();
    });
}

void PanelToolTip::hover(const QWidget* widget, const QWidget* panel) {
    // Going to another widget ends the old tip and starts the wait afresh.
    hide();
    if (widget == nullptr || widget == panel || widget->toolTip().isEmpty()) {
        return;
    }
    pending = widget->toolTip();
    pendingAnchor = QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
    delay.start();
}

void PanelToolTip::hide() {
    delay.stop();
    if (!text.isEmpty()) {
        text.clear();
        changed();
    }
}

void PanelToolTip::paint(QPainter& painter, QSize panel) const {
    if (text.isEmpty()) {
        return;
    }
    const QFontMetrics metrics(QToolTip::font());
    // In a panel 300 wide the text wraps at 284; with padding the box is at most 292, which leaves
    // the gap of 4 on both sides.
    QRect box = metrics
                    .boundingRect(QRect(0, 0, panel.width() - 2 * (padding + gap), panel.height()),
                                  Qt::TextWordWrap, text)
                    .adjusted(-padding, -padding, padding, padding);
    // Below the widget, else above it; right-aligned with it and kept inside the panel.
    int top = anchor.bottom() + gap;
    if (top + box.height() > panel.height() - gap) {
        top = anchor.top() - gap - box.height();
    }
    int left = std::clamp(anchor.right() - box.width(), gap, panel.width() - gap - box.width());
    box.moveTo(left, std::max(gap, top));
    const QPalette palette = QToolTip::palette();
    painter.save();
    // The caller's painter may be faded; the tip is drawn opaque.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette.color(QPalette::ToolTipText));
    painter.setBrush(palette.color(QPalette::ToolTipBase));
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setFont(QToolTip::font());
    painter.drawText(box.adjusted(padding, padding, -padding, -padding), Qt::TextWordWrap, text);
    painter.restore();
}
