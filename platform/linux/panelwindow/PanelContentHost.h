#pragma once

#include <QWidget>
#include <memory>

// What every panel window does with its widget, whatever the window system: translucent, never focused, of
// the size asked for, with the content over all of it.
namespace PanelContentHost {

void host(QWidget& panel, int width, int height, std::unique_ptr<QWidget> content);

}  // namespace PanelContentHost
