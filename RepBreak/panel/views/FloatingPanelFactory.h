#pragma once

#include "platform/PanelWindowFactory.h"
#include "platform/ScreenPresence.h"

class WaylandClient;

// Makes the panels hosting a WidgetPanelContent: layer surfaces where the Wayland compositor offers the
// layer shell, X windows otherwise; their animations pause while nobody can see them.
class FloatingPanelFactory final : public PanelWindowFactory {
  public:
    //! The session's Wayland connection, none on X11; without a presence the animations run whenever their
    //! views are shown. Neither is owned.
    explicit FloatingPanelFactory(WaylandClient* wayland = nullptr, ScreenPresence* presence = nullptr)
        : wayland(wayland), presence(presence) {}
    std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                             int height) override;

  private:
    WaylandClient* wayland;
    ScreenPresence* presence;
};
