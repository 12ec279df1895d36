#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "RepBreak/workout/WorkoutViewModel.h"
#include "platform/Published.h"

class ActionButton;
class PaintedButton;
class Symbols;
class QVariantAnimation;

// The screen of one micro-workout, 300 x 400: the exercise card, START/SHUFFLE and the category chips
// before the countdown, the shrinking ring and SKIP during it, and "NICE WORK!" after it. Owns its model.
class WorkoutView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(WorkoutView)

  public:
    using Callback = std::function<void()>;

    WorkoutView(WorkoutViewModel::Ports ports, Symbols& symbols, Callback onClose, Callback onComplete,
                QWidget* parent = nullptr);
    ~WorkoutView() override;

    WorkoutViewModel& viewModel() const { return *model; }
    //! The colour of everything category-specific on this screen.
    static QColor categoryColor(ExerciseCategory category);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();

    std::shared_ptr<WorkoutViewModel> model;
    Symbols& symbols;
    Callback onClose;
    Callback onComplete;
    std::vector<Subscription> subscriptions;
    QWidget* card;
    QWidget* ring;
    QWidget* completion;
    ActionButton* start;
    ActionButton* shuffle;
    ActionButton* skip;
    QWidget* chips;
    QVariantAnimation* ringAnimation;
    double ringProgress = 1.0;
};
