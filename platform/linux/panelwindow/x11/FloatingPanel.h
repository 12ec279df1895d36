#pragma once

#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>

#include "platform/PanelWindow.h"

class QPropertyAnimation;

// The trainer's window: frameless, translucent, above ordinary windows, on every workspace, out of the
// taskbar, never focused or activated, and dragged by its background.
class FloatingPanel final : public QWidget, public PanelWindow {
  public:
    //! The content is a card with rounded corners of the radius.
    FloatingPanel(int width, int height, double cornerRadius, std::unique_ptr<QWidget> content);
    ~FloatingPanel() override;

    void setFrameOrigin(int x, int y) override;
    void setAlpha(double alpha) override;
    void orderFront() override;
    void orderOut() override;
    bool canFade() const override;
    //! Pixels of motion with the button held before the panel starts to move.
    static constexpr int moveThreshold = 4;
    void fadeAlpha(double target, Seconds duration, Easing easing, std::function<void()> completion) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void makeStickyAndUnlisted();
    void shapeToCard();

    QPointer<QPropertyAnimation> fade;
    double cornerRadius;
    std::optional<QPoint> pressedAt;
    std::optional<QPoint> dragOffset;
};
