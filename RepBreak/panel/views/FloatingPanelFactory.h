#pragma once

#include "platform/PanelWindowFactory.h"
#include "platform/ScreenPresence.h"

// Makes FloatingPanels hosting a WidgetPanelContent, whose animations pause while nobody can see them.
class FloatingPanelFactory final : public PanelWindowFactory {
  public:
    //! Without a presence the animations run whenever their views are shown. Not owned.
    explicit FloatingPanelFactory(ScreenPresence* presence = nullptr) : presence(presence) {}
    std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                             int height) override;

  private:
    ScreenPresence* presence;
};
