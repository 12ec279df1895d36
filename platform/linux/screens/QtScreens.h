#pragma once

#include "platform/Screens.h"

// The screens as Qt's platform plugin reports them.
class QtScreens final : public Screens {
  public:
    std::optional<Rect> primaryVisibleFrame() const override;
    std::vector<Screen> screens() const override;
    std::optional<Point> pointerLocation() const override;
};
