#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>

class QEasingCurve;
class QLayout;
class QPainter;
class Symbols;
class QVariantAnimation;

// The prompt that offers a workout: LET'S GO with its ripples, NOT NOW, and a close button.
class WorkoutPromptView : public QWidget {
  public:
    using Callback = std::function<void()>;

    WorkoutPromptView(Symbols& symbols, Callback onClose, Callback onAccept, Callback onDecline,
                      QWidget* parent = nullptr);

    bool promptPulse() const { return pulse; }
    void clearPulse();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QLayout* buildHeader(Callback onClose);
    QWidget* buildMessage();
    QWidget* buildLetsGo(Callback onAccept);
    QWidget* buildNotNow(Callback onDecline);
    //! Progress of one of the prompt's repeating animations; 0 while it does not pulse.
    double pulsePhase(double delay, double period, bool reverses, const QEasingCurve& curve) const;
    void paintRipples(QPainter& p, QPointF centre) const;
    void paintDisc(QPainter& p, QPointF centre) const;
    void paintCaption(QPainter& p, const QRect& r) const;

    Symbols& symbols;
    QVariantAnimation* clock;
    bool pulse = false;
};
