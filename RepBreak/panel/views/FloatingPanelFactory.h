#pragma once

#include "platform/PanelWindowFactory.h"

class WaylandClient;

// Makes the panels hosting a WidgetPanelContent: layer surfaces where the Wayland compositor offers the
// layer shell, X windows otherwise.
class FloatingPanelFactory final : public PanelWindowFactory {
  public:
    //! The session's Wayland connection, none on X11.
    explicit FloatingPanelFactory(WaylandClient* wayland = nullptr) : wayland(wayland) {}
    std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                             int height) override;

  private:
    WaylandClient* wayland;
};
