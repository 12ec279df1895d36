#pragma once

#include <optional>
#include <vector>

#include "platform/Screens.h"

// Which screen the panel belongs on: the one holding the active window, else the one under the pointer,
// else the primary one.
namespace PanelPlacement {

//! The chosen screen's visible frame; none without screens.
std::optional<Screens::Rect> visibleFrameFor(const std::vector<Screens::Screen>& screens,
                                             const std::optional<Screens::Rect>& activeWindow,
                                             const std::optional<Screens::Point>& pointer);

}  // namespace PanelPlacement
