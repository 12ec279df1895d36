/*
 * Picks the screen for the panel and returns its visible area. visibleFrameFor tries the active
 * window, then the pointer, then the primary flag, and a step that finds no screen falls through
 * to the next.
 */
#include "RepBreak/panel/PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {
namespace {

long long overlap(const Screens::Rect& a, const Screens::Rect& b) {
    long long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    long long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Rectangles that lie apart give a negative width or height. Both are tested, since two
    // negatives would multiply into a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}

//! The screen with the window's centre, else the one it overlaps most.
const Screens::Screen* holding(const std::vector<Screens::Screen>& screens, const Screens::Rect& window) {
    int cx = window.x + window.width / 2;
    int cy = window.y + window.height / 2;
    const Screens::Screen* best = nullptr;
    long long bestOverlap = 0;
    for (const auto& screen : screens) {
        if (screen.frame.contains(cx, cy)) {
            return &screen;
        }
        // Strictly greater, so a tie keeps the earlier screen, and a window that touches no screen
        // leaves best null.
        if (long long shared = overlap(screen.frame, window); shared > bestOverlap) {
            best = &screen;
            bestOverlap = shared;
        }
    }
    return best;
}

}  // namespace

std::optional<Screens::Rect> visibleFrameFor(const std::vector<Screens::Screen>& screens,
                                             const std::optional<Screens::Rect>& activeWindow,
                                             const std::optional<Screens::Point>& pointer) {
    if (screens.empty()) {
        return std::nullopt;
    }
    if (activeWindow) {
        if (const auto* screen = holding(screens, *activeWindow)) {
            return screen->visibleFrame;
        }
    }
    if (pointer) {
        for (const auto& screen : screens) {
            if (screen.frame.contains(pointer->x, pointer->y)) {
                return screen.visibleFrame;
            }
        }
    }
    auto primary = std::find_if(screens.begin(), screens.end(), [](const auto& s) { return s.isPrimary; });
    // If no screen is marked primary the first one serves; the check for an empty list makes front
    // valid.
    return (primary != screens.end() ? *primary : screens.front()).visibleFrame;
}

}  // namespace PanelPlacement
