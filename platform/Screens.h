#pragma once

#include <optional>

// The displays. Coordinates have y growing downward.
class Screens {
  public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Rect&) const = default;
    };

    virtual ~Screens() = default;
    //! The primary screen's area without panels and docks; none when there is no screen.
    virtual std::optional<Rect> primaryVisibleFrame() const = 0;
};
