#include "RepBreak/shell/AppDelegate.h"

#include <cassert>
#include <utility>

#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/detection/AgentProcessSetting.h"
#include "RepBreak/detection/ApplicationSets.h"
#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/panel/FloatingPanelController.h"
#include "RepBreak/shell/AgentNoticePresenter.h"
#include "RepBreak/shell/CommandLine.h"
#include "RepBreak/shell/InputAccessCheck.h"
#include "RepBreak/shell/LogBanner.h"
#include "RepBreak/shell/MenuAction.h"
#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/RemoteActions.h"
#include "RepBreak/shell/StatusMenu.h"
#include "RepBreak/shell/TrainerViewFactory.h"
#include "RepBreak/shell/TrayToolTip.h"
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

constexpr const char* activeSymbol = "dumbbell.fill";
// The outline of the same symbol: the quieter icon while snoozed.
constexpr const char* snoozedSymbol = "dumbbell";

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Ports ports) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(ports)));
}

AppDelegate::AppDelegate(Ports ports)
    : ports(std::move(ports)),
      snoozing(
          {.mainLoop = this->ports.mainLoop, .settings = this->ports.settings}, [this] { snoozeStarted(); },
          [this] { snoozeEnded(); }),
      inputAccess({.console = this->ports.console,
                   .accessibilityTrust = this->ports.accessibilityTrust,
                   .alerts = this->ports.alerts,
                   .bundle = this->ports.bundle,
                   .workspace = this->ports.workspace,
                   .application = this->ports.application}),
      notifier({.console = this->ports.console,
                .notifications = this->ports.notifications,
                .bundle = this->ports.bundle,
                .random = this->ports.random},
               [this](const std::string& key) { notificationActionChosen(key); }) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::isQuiet() const {
    return ports.quiet && ports.quiet->isQuiet();
}

void AppDelegate::postToSelf(std::function<void(AppDelegate&)> task) {
    ports.mainLoop.post(whileAlive(weak_from_this(), std::move(task)));
}

void AppDelegate::withPanelLater(void (*action)(FloatingPanelController&)) {
    postToSelf([action](AppDelegate& self) {
        if (self.panel) {
            action(*self.panel);
        }
    });
}

void AppDelegate::applicationDidFinishLaunching() {
    Console& console = ports.console;
    console.print(LogBanner::launch());
    ports.application.setActivationPolicy(Application::ActivationPolicy::accessory);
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
    snoozing.restore();
    startQuietWatch();
}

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
    if (snoozing.endTime()) {
        updateStatus("Snoozed until " + snoozeEndText());
    } else if (detector && detector->currentApp.get() && detector->isInAITool.get()) {
        updateStatus("In: " + *detector->currentApp.get());
    } else {
        updateStatus("Status: Idle");
    }
}

void AppDelegate::updateEventStatus(std::string text) {
    updateStatus(isQuiet() ? ports.quiet->statusText() : std::move(text));
}

void AppDelegate::applicationWillTerminate() {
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
    if (ports.history) {
        ports.history->watch(detector->isAwaitingUser);
    }
    // The settings window's stored duration is the detector's starting point.
    detector->workoutTriggerDuration = WorkoutDurationSetting(ports.settings).value();
    detector->agentProcesses = AgentProcessSetting::fromSettings(ports.settings, ports.console);
    warnIfSettingsAreNotSaved();
    setupAgents();
}

void AppDelegate::setupAgents() {
    agents = AgentSessions::create({ports.mainLoop, ports.console});
    if (ports.history) {
        ports.history->attributeTo(
            [weak = std::weak_ptr<AgentSessions>(agents)]() -> std::optional<std::string> {
                auto sessions = weak.lock();
                return sessions ? sessions->lastWorkingAgent() : std::nullopt;
            });
    }
    agents->onChanged =
        whileAlive(std::weak_ptr<VibeDetector>(detector),
                   [](VibeDetector& d, bool anyWorking, const std::optional<AgentCall>& call) {
                       d.agentSessionsChanged(anyWorking, call ? std::optional(call->text()) : std::nullopt);
                   });
    agentsSubscription =
        agents->workingCount.subscribe(whileAlive(weak_from_this(), [](AppDelegate& self, int) {
            self.updateStatus(self.statusBase);
            self.refreshToolTip();
        }));
}

void AppDelegate::agentEvent(const AgentEvent& event) {
    if (agents) {
        agents->handle(event);
    }
}

std::string AppDelegate::withAgents(const std::string& status) const {
    int working = agents ? agents->workingCount.get() : 0;
    if (working == 0) {
        return status;
    }
    // Each part is translated on its own where it is shown.
    return status + " · " + std::to_string(working) + (working == 1 ? " agent working" : " agents working");
}

void AppDelegate::warnIfSettingsAreNotSaved() {
    if (settingsWarningGiven || ports.settings.isWritable()) {
        return;
    }
    settingsWarningGiven = true;
    ports.console.print("\u26A0\uFE0F [Rep-Break] Settings cannot be saved to " + ports.settings.location() +
                        ": changes last until Rep-Break quits");
}

void AppDelegate::setupFloatingPanel() {
    panel = std::make_shared<FloatingPanelController>(
        FloatingPanelController::Ports{ports.console, ports.panelWindows, ports.screens, ports.activeWindow});
    auto withPanel = [weak = weak_from_this()](void (*action)(FloatingPanelController&)) {
        return whileAlive(weak, [action](AppDelegate& self) {
            if (self.panel) {
                action(*self.panel);
            }
        });
    };
    TrainerViewFactory::Callbacks callbacks;
    callbacks.onDismissSession = withPanel([](FloatingPanelController& c) { c.dismissForSession(true); });
    callbacks.onEnterWorkout = withPanel([](FloatingPanelController& c) { c.enterWorkoutMode(); });
    callbacks.onExitWorkout = withPanel([](FloatingPanelController& c) { c.exitWorkoutMode(); });
    panel->setupPanel(ports.trainerViews.makeTrainerView(detector, std::move(callbacks)), 300, 400);
    noticePresenter = std::make_unique<AgentNoticePresenter>(
        AgentNoticePresenter::Ports{ports.console, ports.notifications, ports.bundle, ports.random}, detector,
        panel, [weak = weak_from_this()] {
            auto self = weak.lock();
            return self && !self->snoozing.endTime() && !self->isQuiet();
        });
    ports.console.print("✅ [Rep-Break] Floating panel created successfully");
}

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

void AppDelegate::installButton() {
    item->setActionHandler(whileAlive(weak_from_this(), &AppDelegate::perform));
    rebuildMenu();
    showHistoryInToolTip();
    showSnoozeInTray();
}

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
    historySubscription = ports.history->summary.subscribe(
        whileAlive(weak_from_this(), [](AppDelegate& self, const auto&) { self.refreshToolTip(); }));
    refreshToolTip();
}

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
                                       agents ? agents->workingCount.get() : 0));
}

void AppDelegate::setupNotifications() {
    if (notifier.setUp()) {
        ports.notifications.setActionHandler(
            whileAlive(weak_from_this(), &AppDelegate::notificationActionInvoked));
    }
}

void AppDelegate::sendWorkoutNotification() {
    notifier.send();
}

std::string AppDelegate::snoozeEndText() const {
    const auto& end = snoozing.endTime();
    return end ? ports.timeFormatter.shortTime(*end) : std::string();
}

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

void AppDelegate::updateStatus(std::string text) {
    statusBase = text;
    postToSelf([text = std::move(text)](AppDelegate& self) {
        if (self.item && self.item->menu() && self.item->menu()->itemWithTag(StatusMenu::statusLineTag)) {
            self.item->setItemTitle(StatusMenu::statusLineTag, self.withAgents(text));
        }
    });
}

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

void AppDelegate::handleWaitingStopped() {
    const auto& app = detector->currentApp.get();
    if (app && detector->isInAITool.get()) {
        updateEventStatus("In: " + *app);
    } else {
        updateEventStatus("Status: Idle");
    }
    withPanelLater([](FloatingPanelController& panel) { panel.autoHide(true); });
}

void AppDelegate::handleAppExited() {
    updateEventStatus("Status: Idle");
    withPanelLater([](FloatingPanelController& panel) { panel.autoHide(true); });
}

void AppDelegate::handleWorkoutTriggered() {
    if (snoozing.endTime()) {
        return;
    }
    ports.console.print(LogBanner::workout());
    if (isQuiet()) {
        return;
    }
    sendWorkoutNotification();
    if (ports.history) {
        ports.history->promptOffered();
    }
    withPanelLater([](FloatingPanelController& panel) {
        panel.enterWorkoutMode();
        panel.showAutomatically();
    });
}

void AppDelegate::perform(const MenuItem& chosen) {
    std::optional<MenuAction> action = MenuActions::fromCode(chosen.action);
    switch (action.value_or(MenuAction::none)) {
        case MenuAction::showPanel:
            return showPanel();
        case MenuAction::hidePanel:
            return hidePanel();
        case MenuAction::snooze15:
            return snooze15();
        case MenuAction::snooze30:
            return snooze30();
        case MenuAction::snooze60:
            return snooze60();
        case MenuAction::snooze120:
            return snooze120();
        case MenuAction::snoozeUntilTomorrow:
            return snoozeUntilTomorrow();
        case MenuAction::resumeFromSnooze:
            return resumeFromSnooze();
        case MenuAction::setWorkoutDuration:
            return setWorkoutDuration(chosen.tag);
        case MenuAction::quitApp:
            return quitApp();
        case MenuAction::none:
            break;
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

void AppDelegate::snooze(int minutes) {
    snoozing.forMinutes(minutes);
}

void AppDelegate::snoozeUntilTomorrow() {
    snoozing.untilTomorrow();
}

void AppDelegate::resumeFromSnooze() {
    snoozing.end();
}

void AppDelegate::snoozeStarted() {
    if (panel) {
        panel->hideManually();
    }
    std::string until = snoozeEndText();
    ports.console.print("😴 [Rep-Break] Snoozed until " + until);
    rebuildMenu();
    updateStatus("Snoozed until " + until);
    showSnoozeInTray();
}

void AppDelegate::snoozeEnded() {
    ports.console.print("\u2600\uFE0F [Rep-Break] Resumed from snooze");
    rebuildMenu();
    updateStatus("Status: Active");
    showSnoozeInTray();
}

void AppDelegate::setWorkoutDuration(int tag) {
    if (detector) {
        detector->workoutTriggerDuration = static_cast<double>(tag);
    }
    ports.console.print("\u23F1 [Rep-Break] Workout trigger set to " + std::to_string(tag) + " seconds");
    rebuildMenu();
}

void AppDelegate::quitApp() {
    ports.application.terminate();
}

std::optional<std::string> AppDelegate::activateAction(const std::string& name, std::optional<int> minutes) {
    return RemoteActions::run(*this, ports.console, name, minutes);
}

void AppDelegate::notificationActionInvoked(const std::string& identifier, const std::string& key) {
    if (noticePresenter && noticePresenter->sent(identifier)) {
        ports.console.print("\U0001F514 [Rep-Break] Notification action: " + key);
        return showPanel();
    }
    notifier.actionInvoked(identifier, key);
}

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

void AppDelegate::workoutDurationSettingChanged(double seconds) {
    if (detector) {
        detector->workoutTriggerDuration = WorkoutDurationSetting::usable(seconds);
    }
    warnIfSettingsAreNotSaved();
    rebuildMenu();
}
