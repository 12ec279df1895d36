#include "RepBreak/panel/views/FloatingPanelFactory.h"

#include "RepBreak/panel/views/WidgetPanelContent.h"
#include "platform/linux/panelwindow/FloatingPanel.h"
#include "platform/linux/panelwindow/LayerShellPanel.h"

std::unique_ptr<PanelWindow> FloatingPanelFactory::createPanel(std::unique_ptr<PanelContent> content,
                                                               int width, int height) {
    std::unique_ptr<QWidget> widget;
    if (auto* hosted = dynamic_cast<WidgetPanelContent*>(content.get())) {
        widget = hosted->take();
    }
    // The trainer card's corner radius.
    constexpr double cornerRadius = 20.0;
    // Whatever Qt's platform: an X window under XWayland would be the window manager's to focus and place.
    if (wayland != nullptr && LayerShellPanel::isOffered(*wayland)) {
        return std::make_unique<LayerShellPanel>(*wayland, width, height, cornerRadius, std::move(widget));
    }
    return std::make_unique<FloatingPanel>(width, height, cornerRadius, std::move(widget));
}
