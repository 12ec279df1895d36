#pragma once

#include <QAbstractButton>
#include <QSize>
#include <functional>

// A plain button without chrome whose label is whatever its painter draws; the label is the hit area.
class PaintedButton : public QAbstractButton {
  public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    PaintedButton(QSize size, Painter painter, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override { return fixedSize; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize fixedSize;
    Painter painter;
};
