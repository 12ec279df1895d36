#pragma once

#include <optional>

#include "platform/Screens.h"

// The window the user works in.
class ActiveWindow {
  public:
    struct Window {
        bool isFullscreen = false;
        //! Where it is on the screens; none when the desktop does not say.
        std::optional<Screens::Rect> frame;
    };

    virtual ~ActiveWindow() = default;
    //! None when no window is active or the desktop does not tell. Main thread, quick.
    virtual std::optional<Window> activeWindow() = 0;
};
