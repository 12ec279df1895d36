#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/Bundle.h"
#include "platform/Console.h"
#include "platform/Notifications.h"
#include "platform/RandomSource.h"

// The workout notification: asks for the permission at start, sends one notification per prompt that
// replaces the one before, and hands on the actions chosen on the latest one. Without a bundle (a binary
// run from the build tree) it only logs. Main thread.
class WorkoutNotifier {
  public:
    struct Ports {
        Console& console;
        Notifications& notifications;
        Bundle& bundle;
        RandomSource& random;  // notification identifiers
    };
    //! The notification's choices: its own click ("default"), then these two.
    static constexpr const char* startWorkoutAction = "start-workout";
    static constexpr const char* snoozeHourAction = "snooze-1-hour";
    //! The key of the action chosen on the latest notification.
    using ActionChosen = std::function<void(const std::string& key)>;

    WorkoutNotifier(Ports ports, ActionChosen chosen) : ports(ports), onChosen(std::move(chosen)) {}

    //! Asks for the permission; false without a bundle, when there are no notifications.
    bool setUp();
    void send();
    //! An action on a notification: only the latest one's count.
    void actionInvoked(const std::string& identifier, const std::string& key);

  private:
    Ports ports;
    ActionChosen onChosen;
    std::optional<std::string> lastNotification;
};
