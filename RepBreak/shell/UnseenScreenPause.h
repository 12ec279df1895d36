#pragma once

#include <memory>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/shell/QuietMonitor.h"
#include "base/Published.h"
#include "platform/Console.h"
#include "platform/ScreenPresence.h"

// Nobody sees the screen (blanked, the screen saver running, the monitors off, the session locked), so
// nobody sits at it waiting: the detector stops polling and sampling Claude's load and the quiet watch
// stops reading, which leaves an unattended desktop all but untouched. Both take up again at once when
// the screen is seen. Main thread.
class UnseenScreenPause {
  public:
    struct Ports {
        Console& console;
        ScreenPresence& presence;
    };
    //! Pauses at once when the screen is unseen already. Quiet none: only the detector pauses.
    UnseenScreenPause(Ports ports, std::shared_ptr<VibeDetector> detector,
                      std::shared_ptr<QuietMonitor> quiet);

  private:
    void apply(bool seen);

    Ports ports;
    std::shared_ptr<VibeDetector> detector;
    std::shared_ptr<QuietMonitor> quiet;
    bool pausedHere = false;
    Subscription subscription;
};
