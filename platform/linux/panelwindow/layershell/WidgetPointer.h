#pragma once

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

// A pointer Qt does not see, delivered to a widget tree as Qt would deliver its own: a press goes to the
// widget under the pointer, which keeps the moves and the release until every button is up; the widget
// under a free pointer gets enter and leave events (its hover look). Positions are in the root's frame.
class WidgetPointer {
  public:
    //! Told of each widget the free pointer comes to rest over, none when it leaves the root.
    using Hovered = std::function<void(QWidget* widget)>;

    WidgetPointer(QWidget& root, Hovered hovered) : root(root), hovered(std::move(hovered)) {}

    void press(Qt::MouseButton button);
    //! False when the button was not held.
    bool release(Qt::MouseButton button);
    //! To the grabbing widget while a button is held, else to hover over the widget under the point.
    void move(QPointF at);
    //! Moves without telling any widget (while the root itself is dragged, say).
    void setPosition(QPointF to) { at = to; }
    //! The pointer left the root.
    void leave() { hover(nullptr); }
    //! The surface under the pointer is gone: no widget is hovered or grabbed, no button held.
    void drop();

    QPointF position() const { return at; }
    bool isGrabbed() const { return !pressedWidget.isNull(); }
    bool anyButton() const { return buttons != Qt::NoButton; }

  private:
    void hover(QWidget* target);
    void send(QWidget* target, QEvent::Type type, Qt::MouseButton button);

    QWidget& root;
    Hovered hovered;
    QPointF at;
    Qt::MouseButtons buttons;
    QPointer<QWidget> pressedWidget;
    QPointer<QWidget> hoveredWidget;
};
