#pragma once

#include <QWidget>
#include <functional>

// A fixed-size widget drawn by a function: the parts of the panel that are pure pictures.
class PanelPicture : public QWidget {
  public:
    using Painter = std::function<void(QPainter&, const QRect&)>;
    PanelPicture(QSize size, Painter painter, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Painter painter;
};
