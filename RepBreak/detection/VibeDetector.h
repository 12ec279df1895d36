#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/detection/AppNameSet.h"
#include "RepBreak/detection/ApplicationSets.h"
#include "RepBreak/detection/ClaudeLoad.h"
#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeState.h"
#include "base/Lazy.h"
#include "base/Published.h"
#include "platform/Console.h"
#include "platform/InputMonitors.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"
#include "platform/Workspace.h"

// Decides, twice a second, whether the developer sits idle in an AI tool while Claude works, and when
// such a wait has lasted long enough for a workout. Lives on the main thread; timers, monitors and posted
// work reach it weakly.
class VibeDetector : public std::enable_shared_from_this<VibeDetector> {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
        Workspace& workspace;
        InputMonitors& inputMonitors;
        //! The one client of the CPU service, made on the first CPU request.
        std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor;
    };

    //! Makes a detector with the default configuration and installs both input monitors.
    static std::shared_ptr<VibeDetector> create(Ports ports,
                                                const ApplicationSets& sets = ApplicationSets::defaults());
    ~VibeDetector();
    VibeDetector(const VibeDetector&) = delete;
    VibeDetector& operator=(const VibeDetector&) = delete;

    Published<VibeState> currentState{VibeState::idle()};
    Published<std::optional<std::string>> currentApp{std::nullopt};
    Published<bool> isInAITool{false};
    Published<bool> isWaitingForGeneration{false};
    Published<double> waitingDuration{0.0};
    //! From a workout trigger until the user is back (a key, another application in front, or an answer
    //! that resets the wait): meanwhile no new wait starts, so one absence gets one prompt. Claude going
    //! quiet and busy again with the same application in front is no return.
    Published<bool> isAwaitingUser{false};
    //! What a coding agent asked of the user while they waited or exercised ("Claude Code in api is
    //! done"), until they are back; empty otherwise.
    Published<std::string> agentNotice{""};

    const AppNameSet targetApps;
    const AppNameSet ideApps;
    const AppNameSet terminalApps;

    double idleThreshold = 3.0;
    double gracePeriod = 1.5;
    double workoutTriggerDuration = 30.0;
    //! Its threshold and sustained spell are the CPU path's configuration.
    ClaudeLoad claudeLoad;
    //! More coding agents' processes counted with Claude's on the CPU path; none: Claude's alone.
    std::vector<std::string> agentProcesses;

    std::function<void(const std::string& app)> onWaitingStarted;
    std::function<void()> onWaitingStopped;
    std::function<void()> onWorkoutTriggered;
    std::function<void()> onAppExited;

    //! Restarts monitoring: polls the frontmost application every interval and checks idleness every 0.5 s.
    void startMonitoring(double interval);
    void stopMonitoring();
    //! While nobody is there to be watched: no polls, idle checks or CPU requests; keys still count. A
    //! load spike not yet long enough is watched afresh after it. Nothing while not monitoring.
    void pauseMonitoring();
    //! Polls at once and then as before.
    void resumeMonitoring();
    bool isPaused() const { return paused; }
    //! Clears a running wait without a callback; the next wait first waits out the grace period.
    void resetWaitingState();
    //! Whether the trainer runs a workout: a wait that reaches the trigger meanwhile is one log line and
    //! no prompt.
    void setWorkoutRunning(bool running) { workoutRunning = running; }
    bool isWorkoutRunning() const { return workoutRunning; }
    //! The user asked for a workout (the notification's action): the prompt, unless one runs already.
    void offerWorkout();
    //! The agents' sessions changed. While any works, Claude counts as active whatever its CPU shows. A
    //! call while the user waits or exercises ends the wait and becomes the notice.
    void agentSessionsChanged(bool anyWorking, const std::optional<std::string>& call);
    bool areAgentsWorking() const { return agentsWorking; }

    static std::string statusText(const VibeState& state);
    static bool containsApp(std::string_view name, const AppNameSet& set) { return set.contains(name); }

    // The steps the timers and monitors drive, public so that the loop can be followed step by step.
    void checkFrontmostApp();
    void checkIdleState();
    //! Sends a CPU request when the last one is more than a second old; answers the current verdict.
    bool checkClaudeActivity();
    void handleCPUUsage(double cpu);
    void handleKeyEvent();
    void handleScrollEvent();

    bool isClaudeCLIRunning() const { return claudeLoad.isActive(); }
    double lastCPUValue() const { return claudeLoad.lastSample(); }
    bool hasPollingTimer() const { return pollingTimer != nullptr; }
    bool hasIdleCheckTimer() const { return idleCheckTimer != nullptr; }
    bool hasKeyMonitor() const { return eventMonitor.has_value(); }

  private:
    VibeDetector(Ports ports, const ApplicationSets& sets);
    void setupKeyboardMonitor();
    void scheduleTimers();
    void installKeyMonitor();
    void startWaiting(const std::string& app);
    void updateWaitingDuration();
    void triggerWorkout();
    void clearWait();
    void endWaiting();
    void handleUserTyping();
    void clearAgentNotice();
    void logAppTransition(const std::string& app, bool entered, const std::string& note);
    bool isSupported(std::string_view name) const;
    bool isSupported(const FrontmostApplication& front) const;
    // Durations are measured on the monotonic clock, so that a suspend or a clock step is no wait.
    MonotonicInstant now() const { return ports.mainLoop.monotonicNow(); }
    Instant wallNow() const { return ports.mainLoop.now(); }

    Ports ports;
    std::unique_ptr<Timer> pollingTimer;
    std::unique_ptr<Timer> idleCheckTimer;
    double pollingInterval = 0.5;
    bool paused = false;
    MonotonicInstant lastKeyboardActivity;
    MonotonicInstant lastTypingEnd;
    std::optional<MonotonicInstant> waitingStartTime;
    std::optional<InputMonitors::Handle> eventMonitor;
    bool agentsWorking = false;
    std::optional<MonotonicInstant> lastClaudeCheck;  // none stands for the distant past
    bool workoutRunning = false;
    // Since when nothing has been in front, which counts only once it lasts: window managers clear the
    // active window for a moment on every focus change.
    std::optional<MonotonicInstant> nothingInFrontSince;
};
