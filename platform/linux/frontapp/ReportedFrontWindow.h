#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/linux/common/xdg/DesktopEntryIndex.h"

// The front window as a desktop's own process reports it (a KWin script, a GNOME Shell extension), and the
// name of its application from the desktop entries. Our own windows never count: the panel taking the focus
// leaves the application behind it in front.
class ReportedFrontWindow {
  public:
    struct Window {
        std::string className;
        std::string instance;
        //! The desktop id (or app id) the desktop names the window's application by.
        std::string desktopId;
    };

    //! ownIds: the app id and window class of this program's own windows.
    ReportedFrontWindow(Console& console, DesktopEntryIndex applications, std::vector<std::string> ownIds);

    //! A window activated; one with neither class, instance nor id is none.
    void activated(Window window);
    //! No window in front, or nobody reports any more.
    void clear() { front.reset(); }
    //! The front application's name; none without a window or a name, said once per window.
    std::optional<std::string> applicationName();

  private:
    bool isOwn(const Window& window) const;

    Console& console;
    DesktopEntryIndex applications;
    std::vector<std::string> ownIds;
    std::optional<Window> front;
    bool reportedNoId = false;
    std::chrono::steady_clock::time_point lastIndexCheck = std::chrono::steady_clock::now();
};
