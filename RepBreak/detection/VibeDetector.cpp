/*
 * Turns the frontmost application, the CPU load, the agents' sessions and the user's input into
 * one published state. The poll in checkFrontmostApp decides whether the user is in a tool that is
 * at work; checkIdleState then starts a wait and measures it, and updateWaitingDuration hands over
 * to triggerWorkout at the limit. CPU answers arrive later through handleCPUUsage, which polls
 * again when the verdict turns. After a trigger, isAwaitingUser holds back the next wait until a
 * key, a change of application or resetWaitingState clears it.
 */
#include "RepBreak/detection/VibeDetector.h"

#include "base/LocalTime.h"
#include "base/NumberText.h"
#include "base/Repeated.h"
#include "base/WeakCallback.h"

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

std::shared_ptr<VibeDetector> VibeDetector::create(Ports ports, const ApplicationSets& sets) {
    // The constructor is private, which rules out make_shared. The monitors are installed
    // afterwards because their weak references need an owner to exist.
    std::shared_ptr<VibeDetector> detector(new VibeDetector(std::move(ports), sets));
    detector->setupKeyboardMonitor();
    return detector;
}

// now() reads the member ports, so ports must stay declared ahead of the two instants: members are
// initialized in the order of their declaration. Starting both instants at the present gives a new
// detector a full idle spell before the first wait.
VibeDetector::VibeDetector(Ports ports, const ApplicationSets& sets)
    : targetApps(sets.targetApps),
      ideApps(sets.ideApps, AppNameSet::Versions::accepted),
      terminalApps(sets.terminalApps),
      ports(std::move(ports)),
      lastKeyboardActivity(now()),
      lastTypingEnd(now()) {}

VibeDetector::~VibeDetector() {
    // Stops what still runs; after an explicit stop (as at termination) there is nothing to stop or report.
    if (pollingTimer || idleCheckTimer || eventMonitor) {
        stopMonitoring();
    }
}

void VibeDetector::setupKeyboardMonitor() {
    installKeyMonitor();
    // The scroll monitor stays for the life of the process; its handle is not kept.
    ports.inputMonitors.addGlobalMonitor(
        EventMask::scrollWheel,
        postWhileAlive(ports.mainLoop, weak_from_this(), &VibeDetector::handleScrollEvent));
}

void VibeDetector::installKeyMonitor() {
    eventMonitor = ports.inputMonitors.addGlobalMonitor(
        EventMask::keyDown | EventMask::keyUp,
        postWhileAlive(ports.mainLoop, weak_from_this(), &VibeDetector::handleKeyEvent));
    // A missing monitor is reported and no more: polling and idle checks run without it, but keys
    // then count for nothing.
    if (!eventMonitor) {
        ports.console.print(
            "\u26A0\uFE0F [VibeDetector] Global monitor returned nil. Accessibility permissions likely "
            "missing.");
    }
}

void VibeDetector::startMonitoring(double interval) {
    // Removes the key monitor that create() or an earlier start installed, and any old timers;
    // otherwise each key would be handled twice after a restart. The log therefore shows a stop
    // line before the start lines.
    stopMonitoring();
    installKeyMonitor();
    pollingInterval = interval;
    scheduleTimers();
    checkFrontmostApp();
    Console& console = ports.console;
    console.print("🔍 [VibeDetector] Started monitoring for AI generation waiting");
    console.print("📱 [VibeDetector] AI apps: " + targetApps.joined());
    console.print("💻 [VibeDetector] IDE apps (with Claude CLI): " + ideApps.joined());
    console.print("\U0001F5A5\uFE0F [VibeDetector] Terminal apps (with Claude CLI): " +
                  terminalApps.joined());
    console.print("\u23F1 [VibeDetector] Idle threshold: " + NumberText::shortest(idleThreshold) +
                  "s, Grace period: " + NumberText::shortest(gracePeriod) + "s");
    console.print("📊 [VibeDetector] CPU detection: >" + NumberText::shortest(claudeLoad.threshold) +
                  "% for " + NumberText::shortest(claudeLoad.sustainedSeconds) + "s");
}

// Overwrites both handles, so the old timers must be gone already: startMonitoring sees to that
// through stopMonitoring, and resumeMonitoring follows a pause that cleared them.
void VibeDetector::scheduleTimers() {
    std::weak_ptr<VibeDetector> weakSelf = weak_from_this();
    pollingTimer = ports.mainLoop.scheduleRepeating(Seconds(pollingInterval),
                                                    whileAlive(weakSelf, &VibeDetector::checkFrontmostApp));
    idleCheckTimer =
        ports.mainLoop.scheduleRepeating(Seconds(0.5), whileAlive(weakSelf, &VibeDetector::checkIdleState));
}

void VibeDetector::pauseMonitoring() {
    // pollingTimer speaks for both timers: they are set together and cleared together, so
    // idleCheckTimer needs no check of its own below.
    if (paused || !pollingTimer) {
        return;
    }
    paused = true;
    pollingTimer->invalidate();
    pollingTimer.reset();
    idleCheckTimer->invalidate();
    idleCheckTimer.reset();
}

void VibeDetector::resumeMonitoring() {
    // stopMonitoring clears the flag as well, so a resume that comes after a stop does not bring
    // the timers back.
    if (!paused) {
        return;
    }
    paused = false;
    // The load was not sampled meanwhile: a spike counts from the first sample after the pause.
    claudeLoad.forgetShortSpike();
    scheduleTimers();
    checkFrontmostApp();
}

void VibeDetector::stopMonitoring() {
    paused = false;
    if (pollingTimer) {
        pollingTimer->invalidate();
        pollingTimer.reset();
    }
    if (idleCheckTimer) {
        idleCheckTimer->invalidate();
        idleCheckTimer.reset();
    }
    if (eventMonitor) {
        ports.inputMonitors.removeMonitor(*eventMonitor);
        eventMonitor.reset();
    }
    ports.console.print("\u23F9 [VibeDetector] Stopped monitoring");
}

std::string VibeDetector::statusText(const VibeState& state) {
    if (auto in = state.as<VibeState::InAIApp>()) {
        return "In " + in->app + " - type or wait...";
    }
    if (auto waiting = state.as<VibeState::WaitingForGeneration>()) {
        return "Waiting in " + waiting->app + "... " + NumberText::truncated(waiting->idleTime) + "s";
    }
    return state.is<VibeState::Idle>() ? "Scanning for vibe..." : "Time to move!";
}

bool VibeDetector::isSupported(std::string_view name) const {
    // Folded once here, since the three lookups below expect a name that is folded already.
    std::string folded = AppNameSet::fold(name);
    return targetApps.containsFolded(folded) || ideApps.containsFolded(folded) ||
           terminalApps.containsFolded(folded);
}

bool VibeDetector::isSupported(const FrontmostApplication& front) const {
    // A translated name must not turn a tool off: the untranslated one counts as well.
    return front.isApplication() && (isSupported(front.name()) ||
                                     (front.untranslatedName() && isSupported(*front.untranslatedName())));
}

void VibeDetector::checkFrontmostApp() {
    FrontmostApplication front = ports.workspace.frontmostApplication();
    // Nothing in front for less than a second is a focus change passing by (openbox clears the active
    // window for a few milliseconds on each), not the user leaving: like an unnamed window, it changes
    // nothing, whichever polls it falls on.
    if (!front.isNone()) {
        nothingInFrontSince.reset();
    } else if (!nothingInFrontSince) {
        nothingInFrontSince = now();
    }
    // With polls every 0.5 s, nothing in front at 10.0 and 10.5 changes nothing; at 11.0 the full
    // second is over and the user counts as being in no application.
    bool passingBy = nothingInFrontSince && secondsBetween(*nothingInFrontSince, now()) < 1.0;
    if (front.isUnnamed() || passingBy) {
        return;
    }
    bool wasInAITool = isInAITool;
    std::optional<std::string> previousApp = currentApp;
    // No application in front means the user is in none: nothing is named, nothing is an AI tool.
    std::optional<std::string> name = front.isApplication() ? std::optional(front.name()) : std::nullopt;
    currentApp = name;
    // Both sides are optionals, so the first named application and the step to an empty desktop
    // count as changes too.
    if (name != previousApp) {
        clearAgentNotice();
        if (isAwaitingUser.get()) {
            isAwaitingUser = false;  // another application in front: the user is back
        }
    }
    // Sampling for nobody would keep LoadScout and this process awake on an empty desktop.
    bool claudeActive = front.isNone() ? false : checkClaudeActivity() || agentsWorking;
    // The CPU check above comes before agentsWorking in the condition, so samples go on while an
    // agent works. Its answer rests on samples that have already arrived, as a new request is
    // answered later.
    isInAITool = claudeActive && isSupported(front);

    // Same application, same verdict: without this return, each poll in a tool would reach the
    // last branch and restart the idle clocks, and no wait could begin.
    if (previousApp && previousApp == name && isInAITool == wasInAITool) {
        return;
    }
    if (isInAITool && !wasInAITool) {
        currentState = VibeState::inAIApp(*name);
        // Both clocks restart on entry, so a user who sat still before the load rose gets the
        // whole idle threshold from now on.
        lastKeyboardActivity = now();
        lastTypingEnd = now();
        logAppTransition(*name, true, claudeLoad.isActive() ? "(Claude active)" : "(agent working)");
    } else if (wasInAITool && !isInAITool) {
        // Comes before the change to idle, so that onWaitingStopped runs ahead of onAppExited.
        endWaiting();
        currentState = VibeState::idle();
        if (onAppExited) {
            onAppExited();
        }
        // With nothing in front, the box names the application that was left.
        logAppTransition(name.value_or(previousApp.value_or("")), false, "");
    } else if (isInAITool && wasInAITool) {
        // Moving from one working tool straight to another drops a running wait without a
        // callback, and the idle time counts from zero in the new one.
        resetWaitingState();
        currentState = VibeState::inAIApp(*name);
        lastKeyboardActivity = now();
        lastTypingEnd = now();
    }
}

void VibeDetector::checkIdleState() {
    if (!isInAITool.get() || !currentApp.get() || isAwaitingUser.get()) {
        return;
    }
    double idleTime = secondsBetween(lastKeyboardActivity, now());
    double sinceTyping = secondsBetween(lastTypingEnd, now());
    // Keys move both clocks, scrolling just the idle one. With the defaults, a key at 0 s and a
    // scroll at 2 s allow a wait from 5 s on. After resetWaitingState, which restarts the typing
    // clock alone, a user who has long been idle needs just the 1.5 s of grace.
    if (sinceTyping >= gracePeriod && idleTime >= idleThreshold) {
        if (isWaitingForGeneration) {
            updateWaitingDuration();
        } else {
            startWaiting(*currentApp.get());
        }
    }
}

void VibeDetector::startWaiting(const std::string& app) {
    clearAgentNotice();
    isWaitingForGeneration = true;
    // The wait counts from here and leaves out the idle spell before it: with the defaults,
    // someone who stops typing at 0 s starts waiting at 3 s at the earliest and reaches the
    // trigger no sooner than 33 s.
    waitingStartTime = now();
    waitingDuration = 0.0;
    currentState = VibeState::waitingForGeneration(app, 0);
    std::string rule = repeated("═", 39);
    ports.console.print("\u23F3 " + rule + "\n│ WAITING STATE DETECTED\n│ App: " + app +
                        "\n│ User idle for " + NumberText::shortest(idleThreshold) +
                        "s (grace: " + NumberText::shortest(gracePeriod) +
                        "s)\n│ Starting generation wait timer...\n" + rule);
    // Called last, so that the callback finds the wait and the state fully set.
    if (onWaitingStarted) {
        onWaitingStarted(app);
    }
}

void VibeDetector::updateWaitingDuration() {
    if (!waitingStartTime || !currentApp.get()) {
        return;
    }
    std::string app = *currentApp.get();
    double elapsed = secondsBetween(*waitingStartTime, now());
    // The name and the time are copied because the work runs on a later turn of the loop, when
    // currentApp and waitingStartTime may have changed.
    ports.mainLoop.post(whileAlive(weak_from_this(), [app, elapsed](VibeDetector& self) {
        self.waitingDuration = elapsed;
        self.currentState = VibeState::waitingForGeneration(app, elapsed);
        // Checks come every 0.5 s, so the trigger falls on the first one at or past the limit, not
        // on the exact second.
        if (self.waitingDuration >= self.workoutTriggerDuration) {
            self.triggerWorkout();
        }
    }));
}

void VibeDetector::triggerWorkout() {
    // Set on both paths below, so that checkIdleState starts no further wait while the user is
    // away.
    isAwaitingUser = true;
    if (workoutRunning) {
        // The user is moving already: the wait ends as at any trigger, and nothing is offered.
        ports.console.print("\U0001F3CB\uFE0F [VibeDetector] Waited " +
                            NumberText::truncated(waitingDuration) + "s - a workout is running, no prompt");
        clearWait();
        currentState = VibeState::workout();
        return;
    }
    currentState = VibeState::workout();
    // Printed before clearWait, which sets waitingDuration to zero.
    ports.console.print("\n\U0001F3CB\uFE0F " + repeated("═", 39) +
                        "\n║     WORKOUT TRIGGERED!\n║     Waited " + NumberText::truncated(waitingDuration) +
                        " seconds\n╚" + repeated("═", 39) + "\n");
    // A trigger ends the wait without onWaitingStopped; that callback follows from
    // handleUserTyping if a key cancels the prompt.
    clearWait();
    if (onWorkoutTriggered) {
        onWorkoutTriggered();
    }
}

void VibeDetector::offerWorkout() {
    if (workoutRunning) {
        return;
    }
    // Drops a running wait without a callback, as a trigger does. onWorkoutTriggered is not called
    // on this path.
    clearWait();
    isAwaitingUser = true;
    // Assigned also when it is the state already: the trainer takes each assignment as an offer.
    currentState = VibeState::workout();
}

void VibeDetector::agentSessionsChanged(bool anyWorking, const std::optional<std::string>& call) {
    // Read before checkFrontmostApp below, which can end the wait or clear isAwaitingUser: the
    // call is judged by how things stood when it arrived.
    bool userWaits = isWaitingForGeneration || isAwaitingUser || workoutRunning;
    bool wasWaiting = isWaitingForGeneration;
    bool wasActive = claudeLoad.isActive() || agentsWorking;
    agentsWorking = anyWorking;
    // Compares the combined verdict: while the CPU load alone keeps Claude active, agents starting
    // or finishing change nothing, so there is no log line and no poll.
    if (wasActive != (claudeLoad.isActive() || agentsWorking)) {
        ports.console.print(anyWorking ? "🔍 [VibeDetector] Agent session working - counts as Claude active"
                                       : "🔍 [VibeDetector] No agent session working");
        // As when Claude's CPU verdict turns: a wait ends by leaving the tool.
        checkFrontmostApp();
    }
    if (!call || !userWaits) {
        return;
    }
    // Another session may keep the tool active: the wait ends all the same, and none starts until the user
    // is back.
    endWaiting();
    // Asks the saved value, since endWaiting has just cleared the flag itself.
    if (wasWaiting) {
        isAwaitingUser = true;
        if (isInAITool && currentApp.get()) {
            currentState = VibeState::inAIApp(*currentApp.get());
        }
    }
    ports.console.print("📣 [VibeDetector] " + *call);
    // Set at the end, because the poll and the steps above could otherwise clear the new notice.
    agentNotice = *call;
}

void VibeDetector::clearAgentNotice() {
    // Skips the assignment when there is nothing to clear, so that ordinary key presses do not
    // publish an empty notice again and again.
    if (!agentNotice.get().empty()) {
        agentNotice = "";
    }
}

void VibeDetector::clearWait() {
    isWaitingForGeneration = false;
    waitingStartTime.reset();
    waitingDuration = 0.0;
}

void VibeDetector::endWaiting() {
    // Callers need not check for a wait first: without one there is no log line and no callback,
    // and clearing the fields again does no harm.
    if (isWaitingForGeneration) {
        ports.console.print("💤 [VibeDetector] Waiting state ended after " +
                            NumberText::truncated(waitingDuration) + "s");
        // Runs while isWaitingForGeneration is still true and the duration still stands;
        // handleUserTyping clears both before it makes the same call.
        if (onWaitingStopped) {
            onWaitingStopped();
        }
    }
    clearWait();
}

void VibeDetector::resetWaitingState() {
    waitingStartTime.reset();
    waitingDuration = 0.0;
    isWaitingForGeneration = false;
    lastTypingEnd = now();
    clearAgentNotice();
    if (isAwaitingUser.get()) {
        isAwaitingUser = false;  // an answer: the user is here
    }
    // Replaces whatever state stood before, a workout prompt included.
    if (isInAITool && currentApp.get()) {
        currentState = VibeState::inAIApp(*currentApp.get());
    } else {
        currentState = VibeState::idle();
    }
}

// Key-down and key-up both arrive here, so the grace period runs from the release of the last key.
void VibeDetector::handleKeyEvent() {
    lastKeyboardActivity = now();
    lastTypingEnd = now();
    clearAgentNotice();
    if (isAwaitingUser.get()) {
        isAwaitingUser = false;
    }
    handleUserTyping();
}

void VibeDetector::handleUserTyping() {
    if (isWaitingForGeneration) {
        ports.console.print("\u2328\uFE0F [VibeDetector] User typing detected - stopping wait timer");
        isWaitingForGeneration = false;
        waitingStartTime.reset();
        waitingDuration = 0.0;
        if (onWaitingStopped) {
            onWaitingStopped();
        }
        if (currentApp.get() && isInAITool) {
            currentState = VibeState::inAIApp(*currentApp.get());
        }
    }
    // A trigger or an offer has cleared the wait already, so the block above is skipped for a
    // prompt and this one withdraws it.
    if (currentState.get().is<VibeState::Workout>()) {
        ports.console.print("\u2328\uFE0F [VibeDetector] User typing detected - canceling workout prompt");
        if (currentApp.get() && isInAITool) {
            currentState = VibeState::inAIApp(*currentApp.get());
        } else {
            // Reached, for example, when offerWorkout put up the prompt while the user was in no
            // working tool.
            currentState = VibeState::idle();
        }
        if (onWaitingStopped) {
            onWaitingStopped();
        }
    }
}

void VibeDetector::handleScrollEvent() {
    // Scrolling shows that the user is there but is not typing, so it ends no wait. It holds back
    // the updates: in a wait begun at 0 s, a scroll at 29 s delays the next update to about 32 s,
    // which then reports the full 32 s and triggers.
    lastKeyboardActivity = now();
}

void VibeDetector::logAppTransition(const std::string& app, bool entered, const std::string& note) {
    const char* symbol = app == "Claude" ? "🤖" : app == "ChatGPT" ? "💬" : "📱";
    std::string line = std::string("│ ") + symbol + " " + (entered ? "ENTERED" : "EXITED") + ": " + app;
    if (!note.empty()) {
        line += " " + note;
    }
    ports.console.print("┌" + repeated("─", 41) + "\n" + line +
                        "\n│ Time: " + LocalTime::format(wallNow(), "%H:%M:%S") + "\n└" + repeated("─", 41));
}

bool VibeDetector::checkClaudeActivity() {
    MonotonicInstant current = now();
    // Polls exactly 0.5 and 1.0 s after a request send nothing; the one at 1.5 s does. The limit
    // also covers the extra polls made by handleCPUUsage, so answers and requests cannot chase
    // each other.
    if (!lastClaudeCheck || secondsBetween(*lastClaudeCheck, current) > 1.0) {
        lastClaudeCheck = current;
        auto client = ports.processMonitor->get();
        auto connection = client ? client->connection() : nullptr;
        // Callable from the service's thread: the detector is only touched on the main thread, and only a
        // weak reference crosses, so the last owner never lets go of it on the wrong thread.
        auto sample = postWhileAlive(ports.mainLoop, weak_from_this(), &VibeDetector::handleCPUUsage);
        if (connection) {
            Console& console = ports.console;
            auto proxy = connection->remoteObjectProxyWithErrorHandler(
                [sample, &console](const std::string& description) {
                    console.print("\u26A0\uFE0F [XPC] Error: " + description);
                    sample(0.0);
                });
            // The plain request serves when no further agents are configured; otherwise their
            // processes go along with the request.
            if (proxy && agentProcesses.empty()) {
                proxy->getClaudeCPUUsage(sample);
            } else if (proxy) {
                proxy->getAgentsCPUUsage(agentProcesses, sample);
            }
        } else {
            ports.console.print("\u26A0\uFE0F [XPC] No connection available");
            // A failure counts as a load of 0, which under the default threshold ends a spike
            // instead of leaving an old verdict standing. The sample is posted, so handleCPUUsage
            // runs after the present poll and does not poll again in the middle of it.
            sample(0.0);
        }
    }
    return claudeLoad.isActive();
}

void VibeDetector::handleCPUUsage(double cpu) {
    bool wasActive = claudeLoad.isActive();
    FrontmostApplication front = ports.workspace.frontmostApplication();
    std::string name = front.isApplication() ? front.name() : "Unknown";
    ports.console.print("🔍 [CPU] " + NumberText::fixed(cpu, 1, 5) +
                        "% | threshold: " + NumberText::shortest(claudeLoad.threshold) +
                        "% | sustained: " + NumberText::fixed(claudeLoad.sustained(now()), 1) + "s/" +
                        NumberText::shortest(claudeLoad.sustainedSeconds) + "s | app: " + name +
                        " | supported: " + boolText(isSupported(front)) +
                        " | active: " + boolText(wasActive));
    // Taken after the log line above, which therefore shows the sustained time and the verdict as
    // they were before this sample.
    ClaudeLoad::Spike spike = claudeLoad.sample(cpu, now());
    if (spike == ClaudeLoad::Spike::started) {
        ports.console.print("📈 [VibeDetector] Claude CPU spike started");
    } else if (spike == ClaudeLoad::Spike::ended) {
        ports.console.print("📉 [VibeDetector] Claude CPU dropped below threshold");
    }
    if (claudeLoad.isActive() != wasActive) {
        if (claudeLoad.isActive()) {
            ports.console.print(
                "🔍 [VibeDetector] Claude ACTIVELY WORKING (CPU: " + NumberText::fixed(cpu, 1) + "%)");
        } else {
            ports.console.print("🔍 [VibeDetector] Claude IDLE or stopped");
        }
        // isInAITool depends on the verdict, so it is brought up to date at once. A drop can end a
        // running wait here, unless an agent session is still working.
        checkFrontmostApp();
    }
}
