#pragma once

#include <QRegion>
#include <QSize>
#include <QWidget>
#include <memory>

// The card every panel window is, whatever the window system.
namespace PanelCard {

//! Translucent, never focused, of the size asked for, with the content over all of it.
void host(QWidget& panel, int width, int height, std::unique_ptr<QWidget> content);
//! The card's rounded rectangle, for a window system that needs its shape.
QRegion region(QSize size, double radius);

}  // namespace PanelCard
