#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "RepBreak/widgets/FramePicture.h"
#include "RepBreak/workout/WorkoutViewModel.h"
#include "base/Published.h"

class ActionButton;
class PaintedButton;
class Symbols;
class QLayout;
class CountdownRing;

// The screen of one micro-workout, 300 x 400: the exercise card, START/SHUFFLE and the category chips
// before the countdown, the shrinking ring and SKIP during it, and "NICE WORK!" after it. Owns its model.
class WorkoutView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(WorkoutView)

  public:
    using Callback = std::function<void()>;

    //! The backdrop paints the card behind the progress ring, which repaints on its own while it runs.
    //! The compositor may be none, and is not owned.
    WorkoutView(WorkoutViewModel::Ports ports, Symbols& symbols, LayerCompositor* compositor,
                const FramePicture::Backdrop& backdrop, Callback onClose, Callback onComplete,
                QWidget* parent = nullptr);
    ~WorkoutView() override;

    WorkoutViewModel& viewModel() const { return *model; }
    //! The share of the ring's circle drawn now.
    double ringFraction() const;
    //! The colour of everything category-specific on this screen.
    static QColor categoryColor(ExerciseCategory category);
    //! An exercise's length on its card, "30s" (German "30 s").
    static QString durationText(std::int64_t seconds);
    //! The top of the free band below the exercise's card, where a notice hides none of the exercise.
    int belowTheCard();

  protected:
    void showEvent(QShowEvent* event) override;

    //! Which parts of the screen show in a state of the model; header and card always do.
    struct Parts {
        bool ring = false;
        bool completion = false;
        bool skip = false;
        bool startAndShuffle = false;
        bool chips = false;
    };
    static Parts partsShown(bool active, bool complete);
    //! The ring's fraction: the time remaining over the exercise's duration.
    static double progressOf(std::int64_t timeRemaining, std::int64_t duration);

  private:
    QLayout* buildHeader();
    QWidget* buildCard();
    QWidget* buildRing(const FramePicture::Backdrop& backdrop, LayerCompositor* compositor);
    QWidget* buildCompletion();
    QLayout* buildControls();
    QWidget* buildChips();
    QWidget* buildChip(ExerciseCategory category);
    double currentProgress() const;
    void observeModel();
    void render();

    std::shared_ptr<WorkoutViewModel> model;
    Symbols& symbols;
    Callback onClose;
    Callback onComplete;
    std::vector<Subscription> subscriptions;
    QWidget* card;
    CountdownRing* ring;
    QWidget* completion;
    ActionButton* start;
    ActionButton* shuffle;
    ActionButton* skip;
    QWidget* chips;
};
