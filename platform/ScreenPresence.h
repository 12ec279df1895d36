#pragma once

#include <cstdint>

#include "base/Published.h"

// Whether anybody can see what the application draws, so that animations nobody sees stop.
class ScreenPresence {
  public:
    virtual ~ScreenPresence() = default;
    //! False while the screen is blanked, the screen saver runs, the monitors are not on or the session is
    //! locked; each change is published. Main thread.
    virtual Published<bool>& screenSeen() = 0;
    //! Whether the top-level window of the native id is entirely covered by other windows; each change is
    //! published. Always false where that cannot be known.
    virtual Published<bool>& windowCovered(std::uint64_t window) = 0;
};
