#pragma once

#include <QWidget>
#include <functional>

#include "platform/PanelWindowFactory.h"

class WaylandClient;

// Makes the panels hosting a WidgetPanelContent: layer surfaces where the Wayland compositor offers the
// layer shell, X windows otherwise.
class PanelWindowChooser final : public PanelWindowFactory {
  public:
    //! Told of each panel's top-level window once it is made (to watch whether it can be seen, say).
    using WindowMade = std::function<void(QWidget& window)>;

    //! The session's Wayland connection, none on X11; not owned.
    explicit PanelWindowChooser(WaylandClient* wayland = nullptr, WindowMade windowMade = {})
        : wayland(wayland), windowMade(std::move(windowMade)) {}
    std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                             int height) override;

  private:
    WaylandClient* wayland;
    WindowMade windowMade;
};
