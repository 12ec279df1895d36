/*
 * Follows the screen's presence and pauses or resumes the detector and the quiet watch together,
 * acting only when the state really changes.
 */
#include "RepBreak/shell/UnseenScreenPause.h"

UnseenScreenPause::UnseenScreenPause(Ports ports, std::shared_ptr<VibeDetector> detector,
                                     std::shared_ptr<QuietMonitor> quiet)
    : ports(ports), detector(std::move(detector)), quiet(std::move(quiet)) {
    subscription = ports.presence.screenSeen().subscribe([this](bool seen) { apply(seen); });
    apply(ports.presence.screenSeen().get());
}

void UnseenScreenPause::apply(bool seen) {
    // The two values are opposites while settled: seen with pausedHere false differs and returns,
    // unseen with pausedHere false matches and pauses.
    if (seen != pausedHere) {
        return;  // the same again
    }
    pausedHere = !seen;
    if (quiet) {
        quiet->setPaused(pausedHere);
    }
    if (pausedHere) {
        ports.console.print("\U0001F648 [Rep-Break] Screen unseen - detection paused");
        detector->pauseMonitoring();
    } else {
        ports.console.print("\U0001F440 [Rep-Break] Screen seen again - detection resumed");
        detector->resumeMonitoring();
    }
}
