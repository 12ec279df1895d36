#pragma once

#include <optional>
#include <vector>

// The displays. Coordinates have y growing downward.
class Screens {
  public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Rect&) const = default;
        bool contains(int px, int py) const {
            return px >= x && py >= y && px < x + width && py < y + height;
        }
    };
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Screen {
        Rect frame;
        //! The frame without panels and docks.
        Rect visibleFrame;
        bool isPrimary = false;
    };

    virtual ~Screens() = default;
    //! The primary screen's area without panels and docks; none when there is no screen.
    virtual std::optional<Rect> primaryVisibleFrame() const = 0;
    //! Every screen; by default only the primary one.
    virtual std::vector<Screen> screens() const {
        if (auto frame = primaryVisibleFrame()) {
            return {Screen{*frame, *frame, true}};
        }
        return {};
    }
    //! Where the pointer is; none when the desktop does not say.
    virtual std::optional<Point> pointerLocation() const { return std::nullopt; }
};
