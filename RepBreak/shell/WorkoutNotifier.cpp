/*
 * Sends the workout prompt as a desktop notification and passes the user's choice to onChosen.
 * setUp() asks for permission, send() posts under a fresh identifier kept in lastNotification, and
 * actionInvoked() compares incoming identifiers with it. Without a bundle identifier the first two
 * only print to the console.
 */
#include "RepBreak/shell/WorkoutNotifier.h"

#include "base/Uuid.h"

bool WorkoutNotifier::setUp() {
    Console& console = ports.console;
    if (!ports.bundle.identifier()) {
        console.print("\u26A0\uFE0F [Rep-Break] Running without bundle - notifications disabled");
        return false;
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
    return true;
}

void WorkoutNotifier::send() {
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
    // Overwritten only after the old identifier went into content.replacing, or the notification
    // would name itself as the one to replace. On the first send there is none to replace.
    lastNotification = Uuid::random(ports.random).text();
    ports.notifications.add(*lastNotification, content, [&console](const std::optional<std::string>& error) {
        if (error) {
            console.print("\u26A0\uFE0F [Rep-Break] Failed to show notification: " + *error);
        }
    });
}

void WorkoutNotifier::actionInvoked(const std::string& identifier, const std::string& key) {
    // An empty lastNotification equals no string, so before the first send() every action is
    // dropped, as are those on replaced notifications.
    if (identifier != lastNotification) {
        return;
    }
    ports.console.print("\U0001F514 [Rep-Break] Notification action: " + key);
    onChosen(key);
}
