/*
 * Declares the factory that answers the platform's request for a panel window with a
 * FloatingPanel.
 */
#pragma once

#include "platform/PanelWindowFactory.h"

// Makes FloatingPanels hosting a WidgetPanelContent.
class FloatingPanelFactory final : public PanelWindowFactory {
  public:
    std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                             int height) override;
};
