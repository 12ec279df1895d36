/*
 * Polls Do Not Disturb and the active window from a repeating main-loop timer and publishes why it
 * is quiet in reason. Two flags decide whether the timer exists: it runs while watching is set and
 * paused is not. start(), stop(), setPaused() and the condition given to runWhile() all work
 * through those flags, then call beginChecks() or endChecks().
 */
#include "RepBreak/shell/QuietMonitor.h"

void QuietMonitor::start() {
    watching = true;
    if (!paused) {
        beginChecks();
    }
}

void QuietMonitor::stop() {
    watching = false;
    endChecks();
}

void QuietMonitor::setPaused(bool pause) {
    if (pause == paused) {
        return;
    }
    paused = pause;
    if (watching) {
        paused ? endChecks() : beginChecks();
    }
}

void QuietMonitor::beginChecks() {
    // A repeated start() leaves one timer, not two. The direct check() spares the first answer the
    // two-second wait.
    endChecks();
    check();
    timer = ports.mainLoop.scheduleRepeating(checkInterval, [this] { check(); });
}

void QuietMonitor::endChecks() {
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
}

void QuietMonitor::runWhile(Published<bool>& condition) {
    // The condition is written on every poll, mostly unchanged.
    auto follow = [this](bool holds) {
        if (holds != watching) {
            holds ? start() : stop();
        }
    };
    conditionSubscription = condition.subscribe(follow);
    // A condition that already holds must start the checks without waiting for a change.
    follow(condition.get());
}

void QuietMonitor::check() {
    std::optional<std::string> now;
    if (auto source = ports.doNotDisturb.activeSource()) {
        now = "Do Not Disturb (" + *source + ")";
    } else if (auto window = ports.activeWindow.activeWindow(); window && window->isFullscreen) {
        now = "fullscreen window";
    }
    if (now == reason.get()) {
        return;
    }
    // Going from one reason to another, such as from Do Not Disturb to a fullscreen window,
    // updates reason but logs nothing.
    if (now && !reason.get()) {
        ports.console.print("\U0001F515 [Rep-Break] Quiet: " + *now +
                            " - no pop-ups, notifications or sounds");
    } else if (!now) {
        ports.console.print("\U0001F514 [Rep-Break] Quiet ended - pop-ups and notifications are back");
    }
    reason = now;
}

std::string QuietMonitor::statusText() const {
    return "Quiet: " + reason.get().value_or("off");
}
