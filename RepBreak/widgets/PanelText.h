#pragma once

#include <QBrush>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

// A line (or a few lines) of text painted with any brush, so that titles can be filled with a gradient.
class PanelText : public QWidget {
  public:
    //! The brush is made for the text's own rectangle each time it paints.
    using BrushForRect = std::function<QBrush(const QRectF&)>;

    PanelText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    PanelText(const QString& text, const QFont& font, BrushForRect brush, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return content; }
    void setColor(const QColor& color);
    //! Wraps to the widget's width, centred, showing at most this many lines; the last one is elided.
    void setMaxLines(int lines);
    //! A single line wider than the widget then ends in "…" instead of being cut at both ends.
    void setElidedAtEnd(bool elided);
    //! The line as drawn at the widget's width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines > 1; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList linesFor(int width) const;

    QString content;
    QFont textFont;
    BrushForRect brush;
    int maxLines = 1;
    bool elidedAtEnd = false;
};
