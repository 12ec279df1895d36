#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>

class Symbols;
class QVariantAnimation;

// The prompt that offers a workout: LET'S GO with its ripples, NOT NOW, and a close button.
class WorkoutPromptView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(WorkoutPromptView)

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
    Symbols& symbols;
    QVariantAnimation* clock;
    bool pulse = false;
};
