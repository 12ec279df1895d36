#pragma once

#include <functional>

#include "base/Time.h"

// A borderless window that floats above ordinary windows and never takes focus. Its alpha can be set at
// once or faded; a new fade or setAlpha replaces a running fade, whose completion then never runs.
class PanelWindow {
  public:
    enum class Easing { easeIn, easeOut };

    virtual ~PanelWindow() = default;

    //! Places the window's top-left corner, in screen coordinates with y growing downward.
    virtual void setFrameOrigin(int x, int y) = 0;
    virtual void setAlpha(double alpha) = 0;
    //! Puts the window on screen above ordinary windows without activating it.
    virtual void orderFront() = 0;
    //! Takes the window off screen.
    virtual void orderOut() = 0;
    //! True when alpha changes are drawn (a compositor runs); otherwise fades are pointless.
    virtual bool canFade() const = 0;
    //! Fades the alpha to the target and runs the completion once the fade has run to its end.
    virtual void fadeAlpha(double target, Seconds duration, Easing easing,
                           std::function<void()> completion) = 0;
};
