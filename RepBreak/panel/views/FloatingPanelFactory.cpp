#include "RepBreak/panel/views/FloatingPanelFactory.h"

#include "RepBreak/panel/views/WidgetPanelContent.h"
#include "RepBreak/widgets/SightGate.h"
#include "platform/linux/panelwindow/FloatingPanel.h"

std::unique_ptr<PanelWindow> FloatingPanelFactory::createPanel(std::unique_ptr<PanelContent> content,
                                                               int width, int height) {
    std::unique_ptr<QWidget> widget;
    if (auto* hosted = dynamic_cast<WidgetPanelContent*>(content.get())) {
        widget = hosted->take();
    }
    // The trainer card's corner radius.
    auto panel = std::make_unique<FloatingPanel>(width, height, 20.0, std::move(widget));
    if (presence) {
        new SightGate(*panel, *presence);
    }
    return panel;
}
