#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Published.h"
#include "platform/ActiveWindow.h"
#include "platform/Console.h"
#include "platform/DoNotDisturb.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

// Whether the user must not be interrupted: the desktop's Do Not Disturb is on, or a fullscreen window
// is in front. Reads both every check interval and logs once when quiet starts and once when it ends.
// Main thread only.
class QuietMonitor {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
        DoNotDisturb& doNotDisturb;
        ActiveWindow& activeWindow;
    };
    static constexpr Seconds checkInterval{2.0};

    explicit QuietMonitor(Ports ports) : ports(ports) {}

    //! Why it is quiet ("Do Not Disturb (dunst)", "fullscreen window"); none while it is not.
    Published<std::optional<std::string>> reason;

    void start();
    void stop();
    //! Runs while the condition holds: every change of it starts or stops the checks.
    void runWhile(Published<bool>& condition);
    //! While paused nothing is read; a watch started meanwhile begins when the pause ends, with a check.
    void setPaused(bool paused);
    //! Reads the sources now.
    void check();
    bool isQuiet() const { return reason.get().has_value(); }
    //! The menu's status line while quiet.
    std::string statusText() const;

  private:
    void beginChecks();
    void endChecks();

    Ports ports;
    std::unique_ptr<Timer> timer;
    Subscription conditionSubscription;
    bool watching = false;
    bool paused = false;
};
