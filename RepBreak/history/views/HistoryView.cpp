/*
 * Paints the history summary as a card with two figures above a bar chart, or a single line of
 * text when there is no summary. A new summary arrives through setSummary, called directly or by
 * the subscription, which only schedules a repaint; paintEvent then draws everything from
 * shownSummary. Text goes through drawText, which also notes its room and width in texts, so that
 * list describes the latest paint.
 */
#include "RepBreak/history/views/HistoryView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"

namespace {
constexpr int viewHeight = 150;
constexpr double margin = 12;
}  // namespace

HistoryView::HistoryView(Published<std::optional<HistorySummary>>& source, QWidget* parent)
    : HistoryView(source.get(), parent) {
    // The callback captures this, so the subscription is kept as a member of the view; the first
    // value came from source.get() above.
    subscription =
        source.subscribe([this](const std::optional<HistorySummary>& shown) { setSummary(shown); });
}

HistoryView::HistoryView(std::optional<HistorySummary> shown, QWidget* parent)
    : QWidget(parent), shownSummary(std::move(shown)) {
    setObjectName("history");
    setFixedHeight(viewHeight);
    setMinimumWidth(300);
}

void HistoryView::setSummary(std::optional<HistorySummary> shown) {
    shownSummary = std::move(shown);
    update();
}

void HistoryView::drawText(QPainter& p, const QRectF& room, int flags, const QString& text) {
    // Measured with the painter's present font, so callers set the font first. The width may
    // exceed the room, as nothing is shortened here.
    texts.push_back({text, room, QFontMetricsF(p.font()).horizontalAdvance(text)});
    p.drawText(room, flags, text);
}

void HistoryView::paintEvent(QPaintEvent*) {
    texts.clear();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the outline of width 1 covers whole pixels instead of blurring over two.
    QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(frame, 10, 10);
    p.fillPath(card, Palette::backgroundDark());
    p.setPen(QPen(Palette::withOpacity(Palette::accentPurple(), 0.5), 1));
    p.drawPath(card);

    QRectF inner = frame.adjusted(margin, margin - 4, -margin, -margin + 4);
    if (!shownSummary) {
        p.setFont(PanelStyle::monoFont(11));
        p.setPen(Palette::gray());
        drawText(p, inner, Qt::AlignCenter, tr("No workout history"));
        return;
    }
    QRectF header(inner.left(), inner.top(), inner.width(), 18);
    p.setFont(PanelStyle::monoFont(12, QFont::Bold));
    p.setPen(Palette::accentCyan());
    drawText(p, header.adjusted(0, 0, -inner.width() / 2, 0), Qt::AlignLeft | Qt::AlignVCenter,
             tr("Today: %1").arg(shownSummary->today));
    p.setPen(Palette::accentMagenta());
    drawText(p, header.adjusted(inner.width() / 2, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
             tr("Streak: %n day(s)", nullptr, shownSummary->streak));
    drawChart(p, inner.adjusted(0, header.height() + 6, 0, 0));
}

void HistoryView::drawChart(QPainter& p, const QRectF& area) {
    const auto& days = shownSummary->lastDays;
    QRectF legend(area.left(), area.top(), area.width(), 12);
    QRectF labels(area.left(), area.bottom() - 11, area.width(), 11);
    // At the fixed height of 150 the area is 109 high: 12 for the legend, a gap of 4, 80 for the
    // bars, a gap of 2 and 11 for the labels.
    QRectF bars(area.left(), legend.bottom() + 4, area.width(), labels.top() - legend.bottom() - 6);
    p.setFont(PanelStyle::monoFont(9));
    double half = legend.width() / 2;
    auto key = [&](double left, const QColor& colour, const QString& text) {
        p.fillRect(QRectF(left, legend.center().y() - 4, 8, 8), colour);
        p.setPen(Qt::white);
        drawText(p, QRectF(left + 12, legend.top(), half - 14, legend.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    key(legend.left(), Palette::accentCyan(), tr("Completed"));
    key(legend.left() + half, Palette::accentMagenta(), tr("Declined"));

    // Starts at 1 so that days without counts do not divide by zero. Only the two outcomes drawn
    // set the scale: when most is 4, a count of 3 gets 60 of the 80 units of height.
    int most = 1;
    for (const HistoryDay& day : days) {
        most = std::max({most, day.completed, day.declined});
    }
    p.setPen(QPen(Palette::withOpacity(Qt::white, 0.1), 1));
    p.drawLine(QPointF(bars.left(), bars.bottom() + 0.5), QPointF(bars.right(), bars.bottom() + 0.5));
    double slot = bars.width() / static_cast<double>(std::max<std::size_t>(days.size(), 1));
    // A slot of 20 gives two bars of 8 with 1 between them, and the 3 left over are split evenly
    // on both sides.
    double barWidth = std::max(2.0, (slot - 4) / 2);
    p.setFont(PanelStyle::monoFont(8));
    for (std::size_t i = 0; i < days.size(); ++i) {
        double left = bars.left() + slot * static_cast<double>(i) + (slot - 2 * barWidth - 1) / 2;
        auto bar = [&](double x, int count, const QColor& colour) {
            double height = bars.height() * count / most;
            QPainterPath path;
            path.addRoundedRect(QRectF(x, bars.bottom() - height, barWidth, height), 1.5, 1.5);
            p.fillPath(path, colour);
        };
        bar(left, days[i].completed, Palette::accentCyan());
        bar(left + barWidth + 1, days[i].declined, Palette::accentMagenta());
        // Takes the last entry for today, so lastDays has to run from oldest to newest.
        bool isToday = i + 1 == days.size();
        p.setPen(isToday ? Palette::accentCyan() : Palette::gray());
        QRectF cell(bars.left() + slot * static_cast<double>(i), labels.top(), slot, labels.height());
        // Characters 8 and 9 of YYYY-MM-DD are the day of the month; substr throws if the text is
        // shorter than 8.
        drawText(p, cell, Qt::AlignCenter, QString::fromStdString(days[i].day.substr(8, 2)));
    }
}
