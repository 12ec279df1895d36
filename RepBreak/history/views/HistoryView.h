#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <optional>

#include "RepBreak/history/HistorySummary.h"
#include "base/Published.h"

// The workout history in the settings window: today's count, the streak, and a bar chart of the last
// days (completed against declined) in the panel's colours.
class HistoryView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(HistoryView)

  public:
    //! Follows the summary for as long as this view lives; the summary must outlive it.
    explicit HistoryView(Published<std::optional<HistorySummary>>& summary, QWidget* parent = nullptr);
    explicit HistoryView(std::optional<HistorySummary> shown, QWidget* parent = nullptr);

    void setSummary(std::optional<HistorySummary> shown);
    const std::optional<HistorySummary>& summary() const { return shownSummary; }
    //! Where each text was drawn at the last paint, and the room it had, for layout checks.
    struct DrawnText {
        QString text;
        QRectF room;
        double width;
    };
    const std::vector<DrawnText>& drawnTexts() const { return texts; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void drawText(QPainter& p, const QRectF& room, int flags, const QString& text);
    void drawChart(QPainter& p, const QRectF& area);

    std::optional<HistorySummary> shownSummary;
    Subscription subscription;
    std::vector<DrawnText> texts;
};
