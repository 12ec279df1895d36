/*
 * Picks the kind of window for a panel and builds it around the widget taken out of the content.
 * The new window is reported through windowMade before the caller receives it.
 */
#include "platform/linux/panelwindow/PanelWindowChooser.h"

#include "platform/linux/common/qt/WidgetPanelContent.h"
#include "platform/linux/panelwindow/layershell/LayerShellPanel.h"
#include "platform/linux/panelwindow/x11/FloatingPanel.h"

std::unique_ptr<PanelWindow> PanelWindowChooser::createPanel(std::unique_ptr<PanelContent> content, int width,
                                                             int height) {
    std::unique_ptr<QWidget> widget;
    // Content of another type leaves widget null, and the panel is made without any.
    if (auto* hosted = dynamic_cast<WidgetPanelContent*>(content.get())) {
        widget = hosted->take();
    }
    // The trainer card's corner radius.
    constexpr double cornerRadius = 20.0;
    std::unique_ptr<PanelWindow> panel;
    // The same object as panel, kept as a QWidget because PanelWindow is what the unique_ptr holds
    // after the move.
    QWidget* window = nullptr;
    // Whatever Qt's platform: an X window under XWayland would be the window manager's to focus and place.
    if (wayland != nullptr && LayerShellPanel::isOffered(*wayland)) {
        auto layer =
            std::make_unique<LayerShellPanel>(*wayland, width, height, cornerRadius, std::move(widget));
        window = layer.get();
        panel = std::move(layer);
    } else {
        auto floating = std::make_unique<FloatingPanel>(width, height, cornerRadius, std::move(widget));
        window = floating.get();
        panel = std::move(floating);
    }
    if (windowMade) {
        windowMade(*window);
    }
    return panel;
}
