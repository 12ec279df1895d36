/*
 * Builds the trainer widget with the callbacks moved out of their struct and wraps it in a
 * WidgetPanelContent, so the caller owns it through the PanelContent interface.
 */
#include "RepBreak/shell/views/QtTrainerViewFactory.h"

#include "platform/linux/common/qt/WidgetPanelContent.h"

std::unique_ptr<PanelContent> QtTrainerViewFactory::makeTrainerView(std::shared_ptr<VibeDetector> detector,
                                                                    Callbacks callbacks) {
    auto view = std::make_unique<TrainerVibeView>(
        ports, detector, std::move(callbacks.onDismiss), std::move(callbacks.onDismissSession),
        std::move(callbacks.onEnterWorkout), std::move(callbacks.onExitWorkout));
    return std::make_unique<WidgetPanelContent>(std::move(view));
}
