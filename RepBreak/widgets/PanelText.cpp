/*
 * Paints centred text filled by a brush that is made at each paint from the rectangle of the text
 * rows. With one line the size follows the text, which may be elided to the width; with more,
 * linesFor() wraps it, and sizing and painting share that method so that the height fits the lines
 * drawn. Changes to the text or its limits call updateGeometry(), so that a layout asks for the
 * sizes again.
 */
#include "RepBreak/widgets/PanelText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

PanelText::PanelText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : PanelText(
          text, font, [color](const QRectF&) { return QBrush(color); }, parent) {}

PanelText::PanelText(const QString& text, const QFont& font, BrushForRect brush, QWidget* parent)
    : QWidget(parent), content(text), textFont(font), brush(std::move(brush)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PanelText::setText(const QString& text) {
    if (text == content) {
        return;
    }
    content = text;
    updateGeometry();
    update();
}

void PanelText::setColor(const QColor& color) {
    brush = [color](const QRectF&) { return QBrush(color); };
    update();
}

void PanelText::setMaxLines(int lines) {
    maxLines = lines;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Height depends on width just for wrapped text, so the policy has to change together with
    // maxLines.
    policy.setHeightForWidth(lines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

void PanelText::setElidedAtEnd(bool elided) {
    elidedAtEnd = elided;
    updateGeometry();
    update();
}

QString PanelText::shownText() const {
    if (!elidedAtEnd) {
        return content;
    }
    return QFontMetricsF(textFont).elidedText(content, Qt::ElideRight, width());
}

QSize PanelText::minimumSizeHint() const {
    QSize size = sizeHint();
    // An elided line may shrink to the ellipsis alone; otherwise the full size hint is also the
    // minimum.
    if (elidedAtEnd) {
        size.setWidth(static_cast<int>(std::ceil(QFontMetricsF(textFont).horizontalAdvance(QChar(0x2026)))));
    }
    return size;
}

QSize PanelText::sizeHint() const {
    QFontMetricsF metrics(textFont);
    // The 200 is a nominal width; a layout that honours height-for-width asks heightForWidth()
    // again with the real one.
    if (maxLines > 1) {
        return QSize(200, heightForWidth(200));
    }
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(content))),
                 static_cast<int>(std::ceil(metrics.height())));
}

QStringList PanelText::linesFor(int width) const {
    QStringList lines;
    QTextLayout layout(content, textFont);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how much text the line takes, so it is set before the line's length is
        // read or the next line is created.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last allowed line holds the rest, elided.
            QFontMetricsF metrics(textFont);
            lines << metrics.elidedText(content.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Drops the space left at a wrap, which would shift the centred line off the middle.
        lines << content.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int PanelText::heightForWidth(int width) const {
    QFontMetricsF metrics(textFont);
    qsizetype count = maxLines > 1 ? linesFor(width).size() : 1;
    return static_cast<int>(std::ceil(metrics.height() * static_cast<double>(std::max<qsizetype>(count, 1))));
}

void PanelText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(textFont);
    QFontMetricsF metrics(textFont);
    QStringList lines = maxLines > 1 ? linesFor(width()) : QStringList{shownText()};
    double top = (height() - metrics.height() * static_cast<double>(lines.size())) / 2;
    QRectF textRect(0, top, width(), metrics.height() * static_cast<double>(lines.size()));
    // Text is filled through the pen's brush. The rectangle spans the widget's width and all rows,
    // so a gradient runs once across the whole block.
    QPen pen(brush(textRect), 1);
    painter.setPen(pen);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QRectF lineRect(0, top + metrics.height() * static_cast<double>(i), width(), metrics.height());
        painter.drawText(lineRect, Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
    }
}
