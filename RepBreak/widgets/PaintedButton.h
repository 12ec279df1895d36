#pragma once

#include <QAbstractButton>
#include <QSize>
#include <functional>

class Symbols;

// A plain button without chrome whose label is whatever its painter draws; the label is the hit area.
class PaintedButton : public QAbstractButton {
  public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    PaintedButton(QSize size, Painter painter, std::function<void()> action, QWidget* parent = nullptr);
    //! The panel's round close button (an "xmark" on a faint disc), named "close".
    static PaintedButton* closeButton(Symbols& symbols, std::function<void()> action, QWidget* parent);
    QSize sizeHint() const override { return fixedSize; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize fixedSize;
    Painter painter;
};
