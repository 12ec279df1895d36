/*
 * Turns positions and button changes into Qt events sent straight to widgets under one root. The
 * first press picks a widget by position, and while that widget lives moves go to it and the hover
 * state stays as it was. Once the last button is up, the next move works out the hovered widget
 * afresh.
 */
#include "platform/linux/panelwindow/layershell/WidgetPointer.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>

void WidgetPointer::press(Qt::MouseButton button) {
    buttons |= button;
    // A second button pressed during a grab goes to the widget already held, wherever the pointer
    // is now. childAt finds nothing over the root's bare area, so the root itself takes the press
    // there.
    if (!pressedWidget) {
        QWidget* target = root.childAt(at.toPoint());
        pressedWidget = target != nullptr ? target : &root;
    }
    send(pressedWidget, QEvent::MouseButtonPress, button);
}

bool WidgetPointer::release(Qt::MouseButton button) {
    if (!(buttons & button)) {
        return false;
    }
    // Taken out before sending, as a Qt release event lists the buttons still down: with left and
    // right held, releasing left reports only right.
    buttons &= ~button;
    if (pressedWidget) {
        send(pressedWidget, QEvent::MouseButtonRelease, button);
    }
    if (!buttons) {
        pressedWidget = nullptr;
    }
    return true;
}

void WidgetPointer::drop() {
    hover(nullptr);
    pressedWidget = nullptr;
    buttons = Qt::NoButton;
}

void WidgetPointer::move(QPointF to) {
    at = to;
    if (pressedWidget) {
        send(pressedWidget, QEvent::MouseMove, Qt::NoButton);
    } else {
        QWidget* under = root.childAt(at.toPoint());
        hover(under != nullptr ? under : &root);
    }
}

void WidgetPointer::hover(QWidget* target) {
    if (target == hoveredWidget) {
        return;
    }
    if (hoveredWidget) {
        hoveredWidget->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(hoveredWidget, &leave);
    }
    hoveredWidget = target;
    hovered(target);
    if (target != nullptr) {
        target->setAttribute(Qt::WA_UnderMouse, true);
        QPointF local = target == &root ? at : target->mapFrom(&root, at);
        QEnterEvent enter(local, at, at);
        QApplication::sendEvent(target, &enter);
    }
}

void WidgetPointer::send(QWidget* target, QEvent::Type type, Qt::MouseButton button) {
    QPointF local = target == &root ? at : target->mapFrom(&root, at);
    QMouseEvent mouse(type, local, at, button, buttons, QGuiApplication::keyboardModifiers());
    QApplication::sendEvent(target, &mouse);
}
