#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RepBreak/shell/AgentWatch.h"
#include "RepBreak/shell/InputAccessCheck.h"
#include "RepBreak/shell/SnoozeSchedule.h"
#include "RepBreak/shell/WorkoutNotifier.h"
#include "base/Published.h"
#include "base/Time.h"

class AccessibilityTrust;
class ActiveWindow;
class Alerts;
class Application;
class Bundle;
class Console;
class FloatingPanelController;
class InputMonitors;
template <typename T>
class Lazy;
class MainLoop;
struct MenuItem;
class Notifications;
class PanelWindowFactory;
class ProcessMonitorClient;
class QuietMonitor;
class RandomSource;
class ScreenPresence;
class Screens;
class Settings;
class ShortTimeFormatter;
class StatusBar;
class StatusItem;
class Timer;
class TrainerViewFactory;
class UnseenScreenPause;
class VibeDetector;
class WorkoutHistory;
class Workspace;

// The application's spine: runs the launch and termination sequences, owns the detector, the trainer
// panel, the status item and the snooze, and turns detector events into panel, menu and notification
// changes. Main thread only; everything it hands out reaches it weakly.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
        Application& application;
        AccessibilityTrust& accessibilityTrust;
        StatusBar& statusBar;
        Notifications& notifications;
        Alerts& alerts;
        Bundle& bundle;
        Workspace& workspace;
        InputMonitors& inputMonitors;
        Settings& settings;
        ShortTimeFormatter& timeFormatter;
        PanelWindowFactory& panelWindows;
        Screens& screens;
        TrainerViewFactory& trainerViews;
        std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor;
        RandomSource& random;               // notification identifiers
        WorkoutHistory* history = nullptr;  // none: nothing is recorded
        //! None: never quiet.
        std::shared_ptr<QuietMonitor> quiet = nullptr;
        //! None: the panel goes on the pointer's or the primary screen.
        ActiveWindow* activeWindow = nullptr;
        //! None: detection runs whatever the screen shows.
        ScreenPresence* presence = nullptr;
    };
    //! The notification's choices: its own click, then these two.
    static constexpr const char* startWorkoutAction = WorkoutNotifier::startWorkoutAction;
    static constexpr const char* snoozeHourAction = WorkoutNotifier::snoozeHourAction;

    static std::shared_ptr<AppDelegate> create(Ports ports);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    bool checkAccessibilityPermissions();
    //! Explains the missing input access, then asks the application to end.
    void showAccessibilityAlert();
    void setupVibeDetector();
    void setupFloatingPanel();
    void setupMenuBar();
    void setupNotifications();
    void sendWorkoutNotification();

    void rebuildMenu();
    //! Retitles the status line in a later main-loop task, on whatever menu is installed then.
    void updateStatus(std::string text);

    void handleWaitingStarted(const std::string& app);
    void handleWaitingStopped();
    void handleAppExited();
    void handleWorkoutTriggered();
    //! An event a coding agent's hook sent.
    void agentEvent(const AgentEvent& event);

    //! Runs the chosen menu item's action.
    void perform(const MenuItem& item);
    void showPanel();
    void hidePanel();
    void snooze15() { snooze(15); }
    void snooze30() { snooze(30); }
    void snooze60() { snooze(60); }
    void snooze120() { snooze(120); }
    void snoozeUntilTomorrow() { snoozing.untilTomorrow(); }
    void resumeFromSnooze() { snoozing.end(); }
    void snooze(int minutes) { snoozing.forMinutes(minutes); }
    void setWorkoutDuration(int tag);
    void quitApp();
    //! An action another process asked for (the command line, a launcher); why it is refused, if it is: an
    //! unknown one, minutes for an action without, or snooze's minutes missing or out of range.
    std::optional<std::string> activateAction(const std::string& name, std::optional<int> minutes);
    //! The user chose one of the workout notification's actions.
    void notificationActionInvoked(const std::string& identifier, const std::string& key);
    //! The settings window's stored duration moved: the detector follows it, as does the menu.
    void workoutDurationSettingChanged(double seconds);

    const std::shared_ptr<FloatingPanelController>& panelController() const { return panel; }
    const std::shared_ptr<VibeDetector>& vibeDetector() const { return detector; }
    const std::shared_ptr<AgentSessions>& agentSessions() const { return agentWatch.agentSessions(); }
    StatusItem* statusItem() const { return item.get(); }
    const std::optional<Instant>& snoozeEndTime() const { return snoozing.endTime(); }
    bool hasSnoozeTimer() const { return snoozing.hasTimer(); }

  private:
    explicit AppDelegate(Ports ports);
    std::string snoozeEndText() const;
    //! Gives the icon its image, menu and actions.
    void installButton();
    //! Says once that the settings store cannot be written.
    void warnIfSettingsAreNotSaved();
    //! A snooze began or ended: the panel, the log, the menu and the tray follow.
    void snoozeChanged();
    //! The user chose an action on the latest workout notification.
    void notificationActionChosen(const std::string& key);
    void startQuietWatch();
    void quietChanged();
    //! "In: <the AI tool in front>", else "Status: Idle".
    std::string toolStatus() const;
    bool isQuiet() const;
    //! The status line's text for a detector event: the event's own, or why it is quiet.
    void updateEventStatus(std::string text);
    //! Runs the task later on the main loop, if this delegate still exists then.
    void postToSelf(std::function<void(AppDelegate&)> task);
    //! An action on the panel, if this delegate and a panel exist when it runs.
    std::function<void()> onPanel(void (*action)(FloatingPanelController&));
    //! The same, run later on the main loop.
    void withPanelLater(void (*action)(FloatingPanelController&));
    void showHistoryInToolTip();
    //! The tray's tooltip from its parts, one line each.
    void refreshToolTip();
    //! The icon and the tooltip for whether a snooze runs.
    void showSnoozeInTray();

    Ports ports;
    std::shared_ptr<FloatingPanelController> panel;
    std::shared_ptr<VibeDetector> detector;
    std::string statusBase = "Status: Idle";
    std::unique_ptr<StatusItem> item;
    SnoozeSchedule snoozing;
    InputAccessCheck inputAccess;
    WorkoutNotifier notifier;
    AgentWatch agentWatch;
    Subscription historySubscription;
    bool settingsWarningGiven = false;
    Subscription quietSubscription;
    std::unique_ptr<UnseenScreenPause> unseenPause;
};
