#include "RepBreak/shell/AppDelegate.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "RepBreak/detection/ApplicationSets.h"
#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/panel/FloatingPanelController.h"
#include "RepBreak/shell/CommandLine.h"
#include "RepBreak/shell/MenuAction.h"
#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/SnoozeCalendar.h"
#include "RepBreak/shell/SnoozeStore.h"
#include "RepBreak/shell/StatusMenu.h"
#include "RepBreak/shell/TrainerViewFactory.h"
#include "RepBreak/shell/UnseenScreenPause.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "platform/AccessibilityTrust.h"
#include "platform/ActiveWindow.h"
#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Console.h"
#include "platform/InputMonitors.h"
#include "platform/Lazy.h"
#include "platform/MainLoop.h"
#include "platform/MenuItem.h"
#include "platform/Notifications.h"
#include "platform/PanelWindowFactory.h"
#include "platform/Repeated.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "platform/ShortTimeFormatter.h"
#include "platform/StatusBar.h"
#include "platform/StatusItem.h"
#include "platform/Timer.h"
#include "platform/Uuid.h"
#include "platform/WeakCallback.h"
#include "platform/Workspace.h"

namespace {

constexpr std::string_view helpPage = "help/input-access.html";
constexpr const char* activeSymbol = "dumbbell.fill";
// The outline of the same symbol: the quieter icon while snoozed.
constexpr const char* snoozedSymbol = "dumbbell";

// "REP-BREAK" in six rows of block letters; '#' is a filled cell.
constexpr std::array<std::string_view, 6> bannerArt{
    "####  #####  ####        ####  ####  #####   ###   #   #",
    "#   # #      #   #       #   # #   # #      #   #  #  # ",
    "####  ####   ####   ###  ####  ####  ####   #####  ###  ",
    "#  #  #      #           #   # #  #  #      #   #  #  # ",
    "#   # #      #           #   # #   # #      #   #  #   #",
    "#   # #####  #           ####  #   # #####  #   #  #   #",
};

constexpr int bannerWidth = 64;  // with the two border columns

//! A banner row: the text centred in the box; `columns` is how wide the text shows on a terminal.
std::string bannerRow(std::string_view text, int columns) {
    int inner = bannerWidth - 2;
    int left = (inner - columns) / 2;
    return "║" + std::string(left, ' ') + std::string(text) + std::string(inner - columns - left, ' ') + "║";
}

std::string banner() {
    std::vector<std::string> rows;
    rows.push_back("╔" + repeated("═", bannerWidth - 2) + "╗");
    rows.push_back(bannerRow("", 0));
    for (std::string_view art : bannerArt) {
        std::string row;
        for (char cell : art) {
            row += cell == '#' ? "█" : " ";
        }
        rows.push_back(bannerRow(row, static_cast<int>(art.size())));
    }
    rows.push_back(bannerRow("", 0));
    // The emoji shows two columns wide.
    std::string_view motto = "\U0001F3CB\uFE0F Developer Fitness for the Vibe Coding Era";
    rows.push_back(bannerRow(motto, 2 + 1 + 41));
    rows.push_back("╚" + repeated("═", bannerWidth - 2) + "╝");
    std::string text = "\n";
    for (auto& row : rows) {
        text += row + "\n";
    }
    return text;
}

std::string workoutBox() {
    auto row = [](std::string_view content) {
        return "║" + std::string(content) + std::string(64 - content.size(), ' ') + "║\n";
    };
    return "\n\U0001F3CB\uFE0F " + repeated("═", 63) + "\n" +
           row(std::string(20, ' ') + "TIME FOR A MICRO-WORKOUT!") + row("") +
           row("   You've been waiting in an AI tool for a while.") + row("   Let's do a quick stretch!") +
           "╚" + repeated("═", 63) + "\n";
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Ports ports) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(ports)));
}

AppDelegate::AppDelegate(Ports ports) : ports(std::move(ports)) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::isQuiet() const {
    return ports.quiet && ports.quiet->isQuiet();
}

void AppDelegate::postToSelf(std::function<void(AppDelegate&)> task) {
    ports.mainLoop.post(whileAlive(weak_from_this(), std::move(task)));
}

void AppDelegate::applicationDidFinishLaunching() {
    Console& console = ports.console;
    console.print(banner());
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
    restoreSnooze();
    startQuietWatch();
    if (ports.presence) {
        unseenPause = std::make_unique<UnseenScreenPause>(
            UnseenScreenPause::Ports{.console = console, .presence = *ports.presence}, detector, ports.quiet);
    }
}

void AppDelegate::restoreSnooze() {
    if (auto end = SnoozeStore(ports.settings).pending(ports.mainLoop.now())) {
        snoozeUntil(*end);
    }
}

void AppDelegate::startQuietWatch() {
    if (!ports.quiet) {
        return;
    }
    quietSubscription = ports.quiet->reason.subscribe(
        whileAlive(weak_from_this(), [](AppDelegate& self, const auto&) { self.quietChanged(); }));
    // Only a wait pops the panel up, and waits happen in an AI tool: outside one an idle desktop is not
    // woken for the check.
    toolSubscription = detector->isInAITool.subscribe(whileAlive(weak_from_this(), &AppDelegate::watchQuiet));
    watchQuiet(detector->isInAITool.get());
}

void AppDelegate::watchQuiet(bool watch) {
    if (watch == quietWatched) {
        return;
    }
    quietWatched = watch;
    watch ? ports.quiet->start() : ports.quiet->stop();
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
    if (snoozeEnd) {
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
    unseenPause.reset();
    if (detector) {
        detector->stopMonitoring();
    }
    if (snoozeTimer) {
        snoozeTimer->invalidate();
    }
    if (ports.quiet) {
        ports.quiet->stop();
    }
    ports.console.print("👋 [Rep-Break] App terminated");
}

bool AppDelegate::checkAccessibilityPermissions() {
    bool trusted = ports.accessibilityTrust.isTrusted(true);
    if (!trusted) {
        ports.console.print("📥 App is waiting for user to toggle Accessibility switch");
    }
    return trusted;
}

void AppDelegate::showAccessibilityAlert() {
    Alerts::Alert alert;
    alert.style = Alerts::Style::warning;
    alert.messageText = "Rep-Break Needs Accessibility Permissions";
    alert.informativeText =
        "Rep-Break monitors your keyboard activity to detect when you're waiting for AI tools.\n"
        "\n"
        "This desktop session lets Rep-Break see neither your typing nor when your input goes idle. "
        "The help page explains how to grant input access on your desktop; start Rep-Break again "
        "afterwards.";
    alert.buttons = {"Open System Settings", "Quit"};
    if (ports.alerts.runModal(alert) == Alerts::firstButtonReturn) {
        // This desktop's counterpart of the privacy settings page: the bundle's page on input access.
        if (auto url = ports.bundle.urlForResource(std::string(helpPage))) {
            ports.workspace.openURL(*url);
        }
    }
    ports.application.terminate();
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
    warnIfSettingsAreNotSaved();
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
    item->setImage(snoozeEnd ? snoozedSymbol : activeSymbol, "Rep-Break");
    item->setActionHandler(whileAlive(weak_from_this(), &AppDelegate::perform));
    rebuildMenu();
    showHistoryInToolTip();
    refreshToolTip();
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
    // One line per part; each is translated on its own where it is shown.
    std::vector<std::string> lines;
    if (snoozeEnd) {
        lines.push_back("Snoozed until " + snoozeEndText());
    }
    if (ports.history && ports.history->summary.get()) {
        int count = ports.history->summary.get()->today;
        lines.push_back(std::to_string(count) + (count == 1 ? " workout today" : " workouts today"));
    }
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    item->setToolTip(text.empty() ? "Rep-Break" : text);
}

void AppDelegate::setupNotifications() {
    Console& console = ports.console;
    if (!ports.bundle.identifier()) {
        console.print("\u26A0\uFE0F [Rep-Break] Running without bundle - notifications disabled");
        return;
    }
    ports.notifications.requestAuthorization(
        Notifications::alert | Notifications::sound,
        [&console](bool granted, const std::optional<std::string>& error) {
            if (granted) {
                console.print("🔔 [Rep-Break] Notification permission granted");
            } else if (error) {
                console.print("\u26A0\uFE0F [Rep-Break] Notification permission error: " + *error);
            }
        });
    ports.notifications.setActionHandler(
        whileAlive(weak_from_this(), &AppDelegate::notificationActionInvoked));
}

void AppDelegate::sendWorkoutNotification() {
    Console& console = ports.console;
    if (!ports.bundle.identifier()) {
        console.print("🔔 [Rep-Break] Workout notification (notifications disabled in CLI mode)");
        return;
    }
    Notifications::Content content;
    content.title = "Rep-Break";
    content.subtitle = "Time for a micro-workout!";
    content.body = "You've been waiting on AI for a while. Let's stretch!";
    content.playsDefaultSound = true;
    content.actions = {{"default", "Show Trainer"},
                       {startWorkoutAction, "Start Workout"},
                       {snoozeHourAction, "Snooze 1 Hour"}};
    // A user back at the desk finds one notification, not one per workout missed.
    content.replacing = lastNotification;
    lastNotification = Uuid::random(ports.random).text();
    ports.notifications.add(*lastNotification, content, [&console](const std::optional<std::string>& error) {
        if (error) {
            console.print("\u26A0\uFE0F [Rep-Break] Failed to show notification: " + *error);
        }
    });
}

std::string AppDelegate::snoozeEndText() const {
    return snoozeEnd ? ports.timeFormatter.shortTime(*snoozeEnd) : std::string();
}

void AppDelegate::rebuildMenu() {
    std::optional<std::string> snoozedUntil;
    if (snoozeEnd) {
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
    postToSelf([text = std::move(text)](AppDelegate& self) {
        if (self.item && self.item->menu() && self.item->menu()->itemWithTag(StatusMenu::statusLineTag)) {
            self.item->setItemTitle(StatusMenu::statusLineTag, text);
        }
    });
}

void AppDelegate::handleWaitingStarted(const std::string& app) {
    if (snoozeEnd) {
        ports.console.print("😴 [Rep-Break] Snoozed - not showing panel");
        return;
    }
    updateEventStatus("Waiting: " + app + "...");
    if (isQuiet()) {
        return;
    }
    postToSelf([](AppDelegate& self) {
        if (self.panel) {
            self.panel->showAutomatically();
        }
    });
}

void AppDelegate::handleWaitingStopped() {
    const auto& app = detector->currentApp.get();
    if (app && detector->isInAITool.get()) {
        updateEventStatus("In: " + *app);
    } else {
        updateEventStatus("Status: Idle");
    }
    postToSelf([](AppDelegate& self) {
        if (self.panel) {
            self.panel->autoHide(true);
        }
    });
}

void AppDelegate::handleAppExited() {
    updateEventStatus("Status: Idle");
    postToSelf([](AppDelegate& self) {
        if (self.panel) {
            self.panel->autoHide(true);
        }
    });
}

void AppDelegate::handleWorkoutTriggered() {
    if (snoozeEnd) {
        return;
    }
    ports.console.print(workoutBox());
    if (isQuiet()) {
        return;
    }
    sendWorkoutNotification();
    if (ports.history) {
        ports.history->promptOffered();
    }
    postToSelf([](AppDelegate& self) {
        if (self.panel) {
            self.panel->enterWorkoutMode();
            self.panel->showAutomatically();
        }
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
    // In whole minutes, bounded, so that no length anyone asks for can overflow the clock's arithmetic.
    std::chrono::minutes length(std::clamp(minutes, 1, CommandLine::maximumMinutes));
    snoozeUntil(ports.mainLoop.now() + length);
}

void AppDelegate::snoozeUntil(Instant end) {
    if (snoozeTimer) {
        snoozeTimer->invalidate();
    }
    snoozeEnd = end;
    SnoozeStore(ports.settings).save(end);
    // A wall-clock deadline, so that a suspend does not stretch the snooze.
    snoozeTimer =
        ports.mainLoop.scheduleAt(*snoozeEnd, whileAlive(weak_from_this(), &AppDelegate::resumeFromSnooze));
    if (panel) {
        panel->hideManually();
    }
    std::string until = snoozeEndText();
    ports.console.print("😴 [Rep-Break] Snoozed until " + until);
    rebuildMenu();
    updateStatus("Snoozed until " + until);
    if (item && item->hasButton()) {
        item->setImage(snoozedSymbol, "Rep-Break");
        refreshToolTip();
    }
}

void AppDelegate::snoozeUntilTomorrow() {
    auto nine = SnoozeCalendar::nineOClockTomorrow(ports.mainLoop.now());
    if (!nine) {
        return;
    }
    double minutes = secondsBetween(ports.mainLoop.now(), *nine) / 60.0;
    snooze(static_cast<int>(std::trunc(minutes)));
}

void AppDelegate::resumeFromSnooze() {
    if (snoozeTimer) {
        snoozeTimer->invalidate();
        snoozeTimer.reset();
    }
    snoozeEnd.reset();
    SnoozeStore(ports.settings).clear();
    ports.console.print("\u2600\uFE0F [Rep-Break] Resumed from snooze");
    rebuildMenu();
    updateStatus("Status: Active");
    if (item && item->hasButton()) {
        item->setImage(activeSymbol, "Rep-Break");
        refreshToolTip();
    }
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
    using Action = void (*)(AppDelegate&, int);
    static constexpr std::pair<std::string_view, Action> actions[] = {
        {"show-trainer", [](AppDelegate& self, int) { self.showPanel(); }},
        {"hide-trainer", [](AppDelegate& self, int) { self.hidePanel(); }},
        {"snooze", [](AppDelegate& self, int length) { self.snooze(length); }},
        {"snooze-until-tomorrow", [](AppDelegate& self, int) { self.snoozeUntilTomorrow(); }},
        {"resume", [](AppDelegate& self, int) { self.resumeFromSnooze(); }},
        {"quit", [](AppDelegate& self, int) { self.quitApp(); }},
    };
    for (auto [known, action] : actions) {
        if (known != name) {
            continue;
        }
        bool needsMinutes = known == "snooze";
        if (needsMinutes && (!minutes || *minutes < 1 || *minutes > CommandLine::maximumMinutes)) {
            return "snooze takes the minutes, from 1 to " + std::to_string(CommandLine::maximumMinutes);
        }
        if (!needsMinutes && minutes) {
            return name + " takes no parameter";
        }
        std::string shown = needsMinutes ? name + " " + std::to_string(*minutes) : name;
        ports.console.print("\U0001F4E8 [Rep-Break] Action from another process: " + shown);
        action(*this, minutes.value_or(0));
        return std::nullopt;
    }
    return "no such action: " + name;
}

void AppDelegate::notificationActionInvoked(const std::string& identifier, const std::string& key) {
    if (identifier != lastNotification) {
        return;
    }
    ports.console.print("\U0001F514 [Rep-Break] Notification action: " + key);
    if (key == snoozeHourAction) {
        snooze60();
        return;
    }
    if (key == startWorkoutAction && detector) {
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
