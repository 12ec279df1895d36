#pragma once

#include "RepBreak/panel/views/TrainerVibeView.h"
#include "RepBreak/shell/TrainerViewFactory.h"

// Makes the Qt trainer view, ready for the floating panel to take over.
class QtTrainerViewFactory final : public TrainerViewFactory {
  public:
    explicit QtTrainerViewFactory(TrainerVibeView::Ports ports) : ports(ports) {}

    std::unique_ptr<PanelContent> makeTrainerView(std::shared_ptr<VibeDetector> detector,
                                                  Callbacks callbacks) override;

  private:
    TrainerVibeView::Ports ports;
};
