/*
 * Wires the application together and decides what each event may show. Launch builds the detector,
 * the panel, the tray item and the notifications in that order, then starts monitoring. Detector
 * events come back as main-loop tasks, pass the snooze and quiet checks, and end in a status line,
 * a panel change or a notification. Menu items, notification clicks and remote actions lead to the
 * same small set of panel and snooze methods. The detector, panel and tray item are missing until
 * launch has built them, so code that can run without them tests for null.
 */
#include "RepBreak/shell/AppDelegate.h"

#include <cassert>
#include <utility>

#include "RepBreak/detection/AgentProcessSetting.h"
#include "RepBreak/detection/ApplicationSets.h"
#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/panel/FloatingPanelController.h"
#include "RepBreak/shell/AgentWatch.h"
#include "RepBreak/shell/InputAccessCheck.h"
#include "RepBreak/shell/LogBanner.h"
#include "RepBreak/shell/MenuAction.h"
#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/RemoteActions.h"
#include "RepBreak/shell/StatusMenu.h"
#include "RepBreak/shell/TrainerViewFactory.h"
#include "RepBreak/shell/TrayToolTip.h"
#include "RepBreak/shell/UnseenScreenPause.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "base/Lazy.h"
#include "base/WeakCallback.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/InputMonitors.h"
#include "platform/MainLoop.h"
#include "platform/MenuItem.h"
#include "platform/Notifications.h"
#include "platform/PanelWindowFactory.h"
#include "platform/Settings.h"
#include "platform/ShortTimeFormatter.h"
#include "platform/StatusBar.h"
#include "platform/StatusItem.h"

namespace {

// The icon while no snooze runs, also during a quiet time: showSnoozeInTray() looks at the snooze
// alone.
constexpr const char* activeSymbol = "dumbbell.fill";
// The outline of the same symbol: the quieter icon while snoozed.
constexpr const char* snoozedSymbol = "dumbbell";

}  // namespace

// The delegate has to live in a shared_ptr: its callbacks are built on weak_from_this(), which
// would yield an empty pointer for an object that no shared_ptr owns.
std::shared_ptr<AppDelegate> AppDelegate::create(Ports ports) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(ports)));
}

// The parameter hides the member of the same name and is moved from at once, so the other members
// read this->ports. That works as long as ports is declared before them, because members are
// initialised in order of declaration. Nothing may use weak_from_this() here, since no shared_ptr
// owns the object yet; that wiring waits for launch.
AppDelegate::AppDelegate(Ports ports)
    : ports(std::move(ports)),
      snoozing(
          {.mainLoop = this->ports.mainLoop, .settings = this->ports.settings}, [this] { snoozeChanged(); },
          [this] { snoozeChanged(); }),
      inputAccess({this->ports.console, this->ports.accessibilityTrust, this->ports.alerts,
                   this->ports.bundle, this->ports.workspace, this->ports.application}),
      notifier({this->ports.console, this->ports.notifications, this->ports.bundle, this->ports.random},
               [this](const std::string& key) { notificationActionChosen(key); }),
      agentWatch({this->ports.mainLoop,
                  {this->ports.console, this->ports.notifications, this->ports.bundle, this->ports.random},
                  this->ports.history}) {}

// Defaulted here, where the included headers make types such as UnseenScreenPause complete, as
// deleting through a unique_ptr requires.
AppDelegate::~AppDelegate() = default;

bool AppDelegate::isQuiet() const {
    return ports.quiet && ports.quiet->isQuiet();
}

// The queued task holds the delegate weakly, so a pending task does not keep it alive.
void AppDelegate::postToSelf(std::function<void(AppDelegate&)> task) {
    ports.mainLoop.post(whileAlive(weak_from_this(), std::move(task)));
}

// Makes a callback that looks the panel up when it runs, not when it is made, and does nothing if
// there is none. The action is a plain function pointer, so the lambdas passed in cannot capture
// anything.
std::function<void()> AppDelegate::onPanel(void (*action)(FloatingPanelController&)) {
    return whileAlive(weak_from_this(), [action](AppDelegate& self) {
        if (self.panel) {
            action(*self.panel);
        }
    });
}

// Runs the action as a task of its own after the current one, with the panel looked up at that
// time.
void AppDelegate::withPanelLater(void (*action)(FloatingPanelController&)) {
    ports.mainLoop.post(onPanel(action));
}

// The steps depend on their order: the trainer view is made with the detector, the agent watch
// needs the detector and the panel, and monitoring starts once the callbacks and their targets
// exist.
void AppDelegate::applicationDidFinishLaunching() {
    Console& console = ports.console;
    console.print(LogBanner::launch());
    ports.application.setActivationPolicy(Application::ActivationPolicy::accessory);
    // Leaving here means that the detector, the panel and the tray item are never created, which
    // is why applicationWillTerminate() tests the detector.
    if (!checkAccessibilityPermissions()) {
        showAccessibilityAlert();
        return;
    }
    console.print("🔧 [Rep-Break] Setting up VibeDetector...");
    setupVibeDetector();
    console.print("🔧 [Rep-Break] Setting up FloatingPanel...");
    setupFloatingPanel();
    console.print("🔧 [Rep-Break] Setting up MenuBar...");
    setupMenuBar();
    console.print("🔧 [Rep-Break] Setting up Notifications...");
    setupNotifications();
    console.print("🔧 [Rep-Break] Starting monitoring...");
    detector->startMonitoring(0.5);
    console.print("✅ [Rep-Break] App initialized successfully");
    console.print("🎯 [Rep-Break] Monitoring: " + detector->targetApps.joined());
    // Comes after the panel and the menu are built, because a change of the snooze runs
    // snoozeChanged(), which hides the one and rebuilds the other.
    snoozing.restore();
    startQuietWatch();
    if (ports.presence) {
        unseenPause = std::make_unique<UnseenScreenPause>(
            UnseenScreenPause::Ports{.console = console, .presence = *ports.presence}, detector, ports.quiet);
    }
}

// Needs the detector, whose isInAITool decides when the monitor runs. Without a monitor nothing is
// subscribed and isQuiet() stays false.
void AppDelegate::startQuietWatch() {
    if (!ports.quiet) {
        return;
    }
    quietSubscription = ports.quiet->reason.subscribe(
        whileAlive(weak_from_this(), [](AppDelegate& self, const auto&) { self.quietChanged(); }));
    // Only a wait pops the panel up, and waits happen in an AI tool: outside one an idle desktop is not
    // woken for the check.
    ports.quiet->runWhile(detector->isInAITool);
}

// Runs when the quiet reason changes. The quiet text outranks a snooze in the status line; once
// the quiet time ends, a snooze still running is shown again, and otherwise the state of the tool.
void AppDelegate::quietChanged() {
    if (isQuiet()) {
        updateStatus(ports.quiet->statusText());
        // A panel that came up by itself steps aside; a pinned one or a workout stays.
        if (panel && panel->isVisible.get() && !panel->wasManuallyOpened.get() &&
            !panel->isInWorkoutMode.get()) {
            panel->autoHide(true);
        }
        return;
    }
    updateStatus(snoozing.endTime() ? "Snoozed until " + snoozeEndText() : toolStatus());
}

// The application's name appears while the detector also reports being in an AI tool: "kitty"
// gives "In: kitty", but the same name with isInAITool false gives "Status: Idle". The result is
// also idle before the detector exists.
std::string AppDelegate::toolStatus() const {
    const auto& app = detector ? detector->currentApp.get() : std::nullopt;
    return app && detector->isInAITool.get() ? "In: " + *app : "Status: Idle";
}

// For detector events: during a quiet time the event's text is dropped in favour of the quiet one.
// quietChanged() works out a fresh text when the quiet time ends, so the dropped one is not needed
// later.
void AppDelegate::updateEventStatus(std::string text) {
    updateStatus(isQuiet() ? ports.quiet->statusText() : std::move(text));
}

void AppDelegate::applicationWillTerminate() {
    // Goes first, as it was built on the detector and the quiet monitor that are stopped below.
    unseenPause.reset();
    if (detector) {
        detector->stopMonitoring();
    }
    snoozing.stopTimer();
    if (ports.quiet) {
        ports.quiet->stop();
    }
    ports.console.print("👋 [Rep-Break] App terminated");
}

bool AppDelegate::checkAccessibilityPermissions() {
    return inputAccess.isTrusted();
}

void AppDelegate::showAccessibilityAlert() {
    inputAccess.explainAndQuit();
}

void AppDelegate::setupVibeDetector() {
    detector = VibeDetector::create(
        {ports.mainLoop, ports.console, ports.workspace, ports.inputMonitors, ports.processMonitor},
        ApplicationSets::fromSettings(ports.settings, ports.console));
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    MainLoop& loop = ports.mainLoop;
    // The detector does not promise a thread; every event becomes a main-loop task first.
    detector->onWaitingStarted = postWhileAlive(loop, weak, &AppDelegate::handleWaitingStarted);
    detector->onWaitingStopped = postWhileAlive(loop, weak, &AppDelegate::handleWaitingStopped);
    detector->onAppExited = postWhileAlive(loop, weak, &AppDelegate::handleAppExited);
    detector->onWorkoutTriggered = postWhileAlive(loop, weak, &AppDelegate::handleWorkoutTriggered);
    // The history is optional; without it the detector runs the same, and no prompts are counted.
    if (ports.history) {
        ports.history->watch(detector->isAwaitingUser);
    }
    // The settings window's stored duration is the detector's starting point.
    detector->workoutTriggerDuration = WorkoutDurationSetting(ports.settings).value();
    detector->agentProcesses = AgentProcessSetting::fromSettings(ports.settings, ports.console);
    warnIfSettingsAreNotSaved();
}

void AppDelegate::agentEvent(const AgentEvent& event) {
    agentWatch.handle(event);
}

// Warns at most once per run. It is called at launch and again when the settings window changes
// the duration, so a store that stops being writable in between is still reported.
void AppDelegate::warnIfSettingsAreNotSaved() {
    if (settingsWarningGiven || ports.settings.isWritable()) {
        return;
    }
    settingsWarningGiven = true;
    ports.console.print("\u26A0\uFE0F [Rep-Break] Settings cannot be saved to " + ports.settings.location() +
                        ": changes last until Rep-Break quits");
}

// Requires the detector, which both the trainer view and the agent watch receive. The trainer's
// callbacks go through onPanel(), so the view gets no owning pointer to the panel that holds it.
void AppDelegate::setupFloatingPanel() {
    panel = std::make_shared<FloatingPanelController>(
        FloatingPanelController::Ports{ports.console, ports.panelWindows, ports.screens, ports.activeWindow});
    TrainerViewFactory::Callbacks callbacks;
    callbacks.onDismissSession = onPanel([](FloatingPanelController& c) { c.dismissForSession(true); });
    callbacks.onEnterWorkout = onPanel([](FloatingPanelController& c) { c.enterWorkoutMode(); });
    callbacks.onExitWorkout = onPanel([](FloatingPanelController& c) { c.exitWorkoutMode(); });
    panel->setupPanel(ports.trainerViews.makeTrainerView(detector, std::move(callbacks)), 300, 400);
    // The first function lets a notice show while the delegate lives, no snooze runs and it is not
    // quiet. The second runs when the number of working agents changes and refreshes the places
    // that show it.
    agentWatch.start(
        detector, panel,
        [weak = weak_from_this()] {
            auto self = weak.lock();
            return self && !self->snoozing.endTime() && !self->isQuiet();
        },
        whileAlive(weak_from_this(), [](AppDelegate& self) {
            // statusBase is the text without the count, so a new count replaces the old one
            // instead of being appended to it: "In: kitty · 1 ..." becomes "In: kitty · 2 ...".
            self.updateStatus(self.statusBase);
            self.refreshToolTip();
        }));
    ports.console.print("✅ [Rep-Break] Floating panel created successfully");
}

// The item is kept even when it has no button yet, so that the handler set on it can finish the
// work later. Monitoring and the panel do not wait for it.
void AppDelegate::setupMenuBar() {
    item = ports.statusBar.statusItem(StatusBar::variableLength);
    if (!item->hasButton()) {
        ports.console.print("❌ FATAL: Menu Bar Button is nil. This usually means the App Sandbox is ON.");
        // At login the tray often starts after us; the icon comes when it does.
        item->setButtonAppearedHandler(whileAlive(weak_from_this(), [](AppDelegate& self) {
            self.ports.console.print("✅ [Rep-Break] Menu bar button created after the tray appeared");
            self.installButton();
        }));
        return;
    }
    installButton();
}

// Everything that needs the button, run either at launch or when the tray appears. It reads the
// current snooze and history, so changes made before the button came are not lost.
void AppDelegate::installButton() {
    item->setActionHandler(whileAlive(weak_from_this(), &AppDelegate::perform));
    rebuildMenu();
    showHistoryInToolTip();
    showSnoozeInTray();
}

// Does nothing before the button exists; installButton() calls it again at that point.
void AppDelegate::showSnoozeInTray() {
    if (item && item->hasButton()) {
        item->setImage(snoozing.endTime() ? snoozedSymbol : activeSymbol, "Rep-Break");
        refreshToolTip();
    }
}

void AppDelegate::showHistoryInToolTip() {
    if (!ports.history) {
        return;
    }
    // Subscribed here and not at launch, since the tool tip has no place to appear before the
    // button does.
    historySubscription = ports.history->summary.subscribe(
        whileAlive(weak_from_this(), [](AppDelegate& self, const auto&) { self.refreshToolTip(); }));
    refreshToolTip();
}

// Builds the whole text anew from three sources, each of which may have nothing to add: no snooze,
// no history summary, or a count of 0.
void AppDelegate::refreshToolTip() {
    if (!item) {
        return;
    }
    std::optional<std::string> snoozedUntil;
    if (snoozing.endTime()) {
        snoozedUntil = snoozeEndText();
    }
    item->setToolTip(TrayToolTip::text(snoozedUntil,
                                       ports.history ? ports.history->summary.get() : std::nullopt,
                                       agentWatch.workingCount()));
}

void AppDelegate::setupNotifications() {
    // When set-up reports failure no action handler is installed, so notificationActionInvoked()
    // is not reached from the notification service.
    if (notifier.setUp()) {
        ports.notifications.setActionHandler(
            whileAlive(weak_from_this(), &AppDelegate::notificationActionInvoked));
    }
}

void AppDelegate::sendWorkoutNotification() {
    notifier.send();
}

// Empty when no snooze runs; callers test endTime() first, so that an empty time does not end up
// in a sentence.
std::string AppDelegate::snoozeEndText() const {
    const auto& end = snoozing.endTime();
    return end ? ports.timeFormatter.shortTime(*end) : std::string();
}

// Replaces the complete menu instead of editing its items, so it has to run after a change of the
// snooze or the duration.
void AppDelegate::rebuildMenu() {
    std::optional<std::string> snoozedUntil;
    if (snoozing.endTime()) {
        snoozedUntil = snoozeEndText();
    }
    std::optional<double> duration;
    if (detector) {
        duration = detector->workoutTriggerDuration;
    }
    Menu menu = StatusMenu::build(snoozedUntil, duration);
    if (item) {
        item->setMenu(std::move(menu));
    }
}

// Remembers the bare text, then writes the menu line in a later task. The count is read when that
// task runs, so it is current even if agents started or stopped meanwhile. Without a tray item, a
// menu or a status line the task changes nothing.
void AppDelegate::updateStatus(std::string text) {
    statusBase = text;
    postToSelf([text = std::move(text)](AppDelegate& self) {
        if (self.item && self.item->menu() && self.item->menu()->itemWithTag(StatusMenu::statusLineTag)) {
            self.item->setItemTitle(StatusMenu::statusLineTag,
                                    AgentWatch::withCount(text, self.agentWatch.workingCount()));
        }
    });
}

// A snooze stops everything, the status line included, which goes on showing when the snooze ends.
// A quiet time stops just the panel; updateEventStatus() has then already put the quiet text in
// the line.
void AppDelegate::handleWaitingStarted(const std::string& app) {
    if (snoozing.endTime()) {
        ports.console.print("😴 [Rep-Break] Snoozed - not showing panel");
        return;
    }
    updateEventStatus("Waiting: " + app + "...");
    if (isQuiet()) {
        return;
    }
    withPanelLater([](FloatingPanelController& panel) { panel.showAutomatically(); });
}

// No snooze or quiet check is needed, because this hides the panel and never shows it.
void AppDelegate::handleWaitingStopped() {
    updateEventStatus(toolStatus());
    withPanelLater([](FloatingPanelController& panel) { panel.autoHide(true); });
}

void AppDelegate::handleAppExited() {
    updateEventStatus("Status: Idle");
    withPanelLater([](FloatingPanelController& panel) { panel.autoHide(true); });
}

// Under a snooze nothing happens at all; in a quiet time the trigger is logged, but no
// notification is sent and the panel stays down.
void AppDelegate::handleWorkoutTriggered() {
    if (snoozing.endTime()) {
        return;
    }
    ports.console.print(LogBanner::workout());
    if (isQuiet()) {
        return;
    }
    sendWorkoutNotification();
    // Placed after the checks so that the history counts a prompt the user was offered, not one
    // held back.
    if (ports.history) {
        ports.history->promptOffered();
    }
    // Both calls share one task, and the mode is entered before the panel is shown, so no other
    // main-loop task can run between them.
    withPanelLater([](FloatingPanelController& panel) {
        panel.enterWorkoutMode();
        panel.showAutomatically();
    });
}

// Finds the handler by walking the table. The tag matters to setWorkoutDuration alone: its item
// with tag 45 sets 45 seconds. A new MenuAction needs a row here, or choosing it ends at the
// assertion below.
void AppDelegate::perform(const MenuItem& chosen) {
    using Handler = void (*)(AppDelegate&, int tag);
    static constexpr std::pair<MenuAction, Handler> handlers[] = {
        {MenuAction::showPanel, [](AppDelegate& self, int) { self.showPanel(); }},
        {MenuAction::hidePanel, [](AppDelegate& self, int) { self.hidePanel(); }},
        {MenuAction::snooze15, [](AppDelegate& self, int) { self.snooze15(); }},
        {MenuAction::snooze30, [](AppDelegate& self, int) { self.snooze30(); }},
        {MenuAction::snooze60, [](AppDelegate& self, int) { self.snooze60(); }},
        {MenuAction::snooze120, [](AppDelegate& self, int) { self.snooze120(); }},
        {MenuAction::snoozeUntilTomorrow, [](AppDelegate& self, int) { self.snoozeUntilTomorrow(); }},
        {MenuAction::resumeFromSnooze, [](AppDelegate& self, int) { self.resumeFromSnooze(); }},
        {MenuAction::setWorkoutDuration, [](AppDelegate& self, int tag) { self.setWorkoutDuration(tag); }},
        {MenuAction::quitApp, [](AppDelegate& self, int) { self.quitApp(); }},
    };
    // An empty optional equals none of the table's actions, so an unknown code falls through the
    // loop like an action without a row.
    std::optional<MenuAction> action = MenuActions::fromCode(chosen.action);
    for (auto [known, handler] : handlers) {
        if (action == known) {
            return handler(*this, chosen.tag);
        }
    }
    // Only a fault of the menu model gets here: loud while developing, a log line in a release.
    assert(!"a menu item whose action has no handler");
    ports.console.print("\u26A0\uFE0F [Rep-Break] Menu item \"" + chosen.title + "\" has no known action (" +
                        std::to_string(chosen.action) + ")");
}

void AppDelegate::showPanel() {
    if (panel) {
        panel->showManually();
    }
}

void AppDelegate::hidePanel() {
    if (panel) {
        panel->hideManually();
    }
}

// Serves both callbacks given to the snooze, for its start and its end, and tells them apart by
// whether an end time is set. The status is posted, so it is written after rebuildMenu() has
// replaced the menu, and lands in the new one.
void AppDelegate::snoozeChanged() {
    if (snoozing.endTime()) {
        if (panel) {
            panel->hideManually();
        }
        ports.console.print("😴 [Rep-Break] Snoozed until " + snoozeEndText());
        updateStatus("Snoozed until " + snoozeEndText());
    } else {
        ports.console.print("\u2600\uFE0F [Rep-Break] Resumed from snooze");
        updateStatus("Status: Active");
    }
    rebuildMenu();
    showSnoozeInTray();
}

void AppDelegate::quitApp() {
    ports.application.terminate();
}

// The tag is the duration in seconds. The menu is rebuilt because StatusMenu::build() takes the
// current duration from the detector.
void AppDelegate::setWorkoutDuration(int tag) {
    if (detector) {
        detector->workoutTriggerDuration = static_cast<double>(tag);
    }
    ports.console.print("\u23F1 [Rep-Break] Workout trigger set to " + std::to_string(tag) + " seconds");
    rebuildMenu();
}

std::optional<std::string> AppDelegate::activateAction(const std::string& name, std::optional<int> minutes) {
    return RemoteActions::run(*this, ports.console, name, minutes);
}

// The agent's notice is checked first, by its identifier, because the workout notifier did not
// send it. Whatever its key, a click on it shows the panel; other notifications go to the
// notifier, which hands a chosen key to notificationActionChosen().
void AppDelegate::notificationActionInvoked(const std::string& identifier, const std::string& key) {
    if (agentWatch.sentNotice(identifier)) {
        ports.console.print("\U0001F514 [Rep-Break] Notification action: " + key);
        return showPanel();
    }
    notifier.actionInvoked(identifier, key);
}

// Snoozing returns early, since showing the panel would undo what was asked. Starting a workout
// and any other key both end with the panel shown.
void AppDelegate::notificationActionChosen(const std::string& key) {
    if (key == WorkoutNotifier::snoozeHourAction) {
        snooze60();
        return;
    }
    if (key == WorkoutNotifier::startWorkoutAction && detector) {
        // The prompt, also after the user came back and it went away; the trainer locks the panel.
        detector->offerWorkout();
    }
    showPanel();
}

// The value comes from outside the menu, so it passes through usable() before the detector gets
// it; the rebuilt menu then reflects the value the detector holds, not the one that was sent.
void AppDelegate::workoutDurationSettingChanged(double seconds) {
    if (detector) {
        detector->workoutTriggerDuration = WorkoutDurationSetting::usable(seconds);
    }
    warnIfSettingsAreNotSaved();
    rebuildMenu();
}
