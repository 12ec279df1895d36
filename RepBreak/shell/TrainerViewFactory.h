#pragma once

#include <functional>
#include <memory>

#include "platform/PanelContent.h"

class VibeDetector;

// Makes the trainer view that the floating panel hosts.
class TrainerViewFactory {
  public:
    //! What the view reports upward; each is skipped when empty.
    struct Callbacks {
        std::function<void()> onDismiss;
        std::function<void()> onDismissSession;
        std::function<void()> onEnterWorkout;
        std::function<void()> onExitWorkout;
    };

    virtual ~TrainerViewFactory() = default;
    //! The view observes the detector, which outlives it.
    virtual std::unique_ptr<PanelContent> makeTrainerView(std::shared_ptr<VibeDetector> detector,
                                                          Callbacks callbacks) = 0;
};
