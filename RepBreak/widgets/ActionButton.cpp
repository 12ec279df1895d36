/*
 * Draws a button whose look depends on one number, hoverAmount. Enter and leave events start an
 * animation towards 1 or 0, each animation value is stored there and requests a repaint, and
 * paintEvent mixes the fill and text colours by it. Hiding the button resets that state without an
 * animation. sizeHint and paintEvent measure the text with the same font and constants, so a
 * change to one must be made in the other.
 */
#include "RepBreak/widgets/ActionButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/Symbols.h"

namespace {
constexpr int symbolSize = 9;
constexpr int spacing = 5;
constexpr int padX = 14;
constexpr int padY = 7;

// Linear in each channel, alpha included: t = 0 gives from, t = 1 gives to, and an alpha going
// from 0.2 to 1 is 0.6 halfway. That is how a faint tint grows into a solid fill.
QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}
}  // namespace

// The symbols are held by reference and used at each paint, so they must outlive the button. The
// action may be empty; a click then does nothing.
ActionButton::ActionButton(Symbols& symbols, const QString& title, std::string icon, const QColor& color,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      symbols(symbols),
      icon(std::move(icon)),
      color(color),
      hoverAnimation(new QVariantAnimation(this)) {
    setText(title);
    // A click leaves the keyboard focus where it was, and Tab passes the button by.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hoverAnimation->setDuration(200);
    hoverAnimation->setEasingCurve(PanelStyle::easeInOut());
    connect(hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

// Rounded up so that the text is not cut: a title 60.4 wide needs 28 + 9 + 5 + 60.4 = 102.4, hence
// 103.
QSize ActionButton::sizeHint() const {
    QFontMetricsF metrics(PanelStyle::monoFont(9, QFont::Bold));
    double width = padX * 2 + symbolSize + spacing + metrics.horizontalAdvance(text());
    double height = padY * 2 + std::max<double>(metrics.height(), symbolSize);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// Starts from the present amount, not from 0 or 1, so that reversing midway does not jump: a leave
// at 0.6 fades from 0.6 to 0, again over the full duration.
void ActionButton::setHovered(bool value) {
    hovered = value;
    hoverAnimation->stop();
    hoverAnimation->setStartValue(hoverAmount);
    hoverAnimation->setEndValue(value ? 1.0 : 0.0);
    hoverAnimation->start();
}

void ActionButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void ActionButton::hideEvent(QHideEvent* event) {
    // A button that leaves the screen is discarded by the look it had: when it comes back it starts
    // resting, whether or not a leave reached it while it was away.
    hovered = false;
    // Stopped before the reset, as a running animation would write its next value over the 0.
    hoverAnimation->stop();
    hoverAmount = 0;
    QAbstractButton::hideEvent(event);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1-pixel outline falls on whole pixels and stays inside the widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, mix(Palette::withOpacity(color, 0.2), color, hoverAmount));
    painter.setPen(QPen(Palette::withOpacity(color, 0.5), 1));
    painter.drawPath(shape);

    QColor foreground = mix(color, Qt::black, hoverAmount);
    QFont font = PanelStyle::monoFont(9, QFont::Bold);
    QFontMetricsF metrics(font);
    double contentWidth = symbolSize + spacing + metrics.horizontalAdvance(text());
    // Symbol, gap and text are centred as one block, so they stay in the middle if the button is
    // wider than its hint.
    double left = (width() - contentWidth) / 2;
    symbols.draw(painter, QRectF(left, (height() - symbolSize) / 2.0, symbolSize, symbolSize), icon,
                 symbolSize, foreground);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(left + symbolSize + spacing, 0, metrics.horizontalAdvance(text()) + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
