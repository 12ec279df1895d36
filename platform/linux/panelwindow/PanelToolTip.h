#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>

class QPainter;
class QWidget;

// The tool tip of a widget inside a panel that Qt never shows itself (the layer surface): after the pointer
// rests on the widget for a while its text is drawn into the panel's own frame, beside the widget and
// inside the panel, until the pointer leaves it or presses.
class PanelToolTip {
  public:
    //! changed is called whenever the tip comes or goes, so that the frame is drawn again.
    explicit PanelToolTip(std::function<void()> changed);

    //! The pointer is now on the widget (nullptr: on none); panel is the widget's top-level one.
    void hover(const QWidget* widget, const QWidget* panel);
    void hide();
    bool isShown() const { return !text.isEmpty(); }
    void paint(QPainter& painter, QSize panel) const;

  private:
    std::function<void()> changed;
    QTimer delay;
    QString pending;
    QRect pendingAnchor;
    QString text;
    QRect anchor;
};
