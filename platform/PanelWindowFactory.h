#pragma once

#include <memory>

#include "platform/PanelContent.h"
#include "platform/PanelWindow.h"

// Makes the panel window, hidden, with the content filling it.
class PanelWindowFactory {
  public:
    virtual ~PanelWindowFactory() = default;
    virtual std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                                     int height) = 0;
};
