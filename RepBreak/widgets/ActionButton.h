#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>
#include <string>

class QVariantAnimation;
class Symbols;

// The panel's bordered, tinted text-and-symbol button. Under the pointer it turns into a solid block of its
// colour with black text, cross-fading over 0.2 s.
class ActionButton : public QAbstractButton {
  public:
    ActionButton(Symbols& symbols, const QString& title, std::string icon, const QColor& color,
                 std::function<void()> action, QWidget* parent = nullptr);

    bool isHovered() const { return hovered; }
    QString title() const { return text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void setHovered(bool value);

    Symbols& symbols;
    std::string icon;
    QColor color;
    bool hovered = false;
    double hoverAmount = 0;  // 0 resting, 1 hovered, between while cross-fading
    QVariantAnimation* hoverAnimation;
};
