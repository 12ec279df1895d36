#pragma once

#include <optional>
#include <string>

// The desktop's Do Not Disturb switch, wherever the desktop keeps it.
class DoNotDisturb {
  public:
    virtual ~DoNotDisturb() = default;
    //! The desktop whose Do Not Disturb is on ("GNOME", "KDE", "dunst", "Xfce"); none while it is off.
    //! Answers at once from what was last read, and reads again for later calls. Main thread.
    virtual std::optional<std::string> activeSource() = 0;
};
