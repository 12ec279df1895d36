/*
 * Drives the notifier through fakes that record notification requests and console lines, and
 * gathers the keys passed to its callback. One case sends twice and answers both prompts; the
 * other takes the bundle identifier away, so setup fails and a send only logs. Both end by
 * comparing the whole console transcript, so the order of calls counts.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/shell/WorkoutNotifier.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/testing/FakeBundle.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/RecordingConsole.h"

namespace {

using Lines = std::vector<std::string>;

struct WorkoutNotifierTest : testing::Test {
    // Members are built from top to bottom: console has to precede the fake that takes it, and
    // notifier, which is given all the others, stays last.
    RecordingConsole console;
    FakeNotifications notifications{console};
    FakeBundle bundle;
    SystemRandomSource random;
    std::vector<std::string> chosen;
    WorkoutNotifier notifier{
        {.console = console, .notifications = notifications, .bundle = bundle, .random = random},
        [this](const std::string& key) { chosen.push_back(key); }};
};

TEST_F(WorkoutNotifierTest, EachPromptReplacesTheLastNotificationAndOnlyTheLatestOneAnswers) {
    ASSERT_TRUE(notifier.setUp());
    notifier.send();
    notifier.send();
    // Asserted, since the two lookups below would read past the end of a shorter list.
    ASSERT_EQ(notifications.requests.size(), 2u);
    const auto& first = notifications.requests[0];
    const auto& second = notifications.requests[1];
    EXPECT_FALSE(first.content.replacing);
    EXPECT_EQ(second.content.replacing, first.identifier);
    EXPECT_NE(second.identifier, first.identifier);

    // The second prompt has replaced this one, so its answer is dropped and logs nothing.
    notifier.actionInvoked(first.identifier, WorkoutNotifier::snoozeHourAction);
    EXPECT_EQ(chosen, Lines{});
    notifier.actionInvoked(second.identifier, WorkoutNotifier::startWorkoutAction);
    EXPECT_EQ(chosen, Lines{WorkoutNotifier::startWorkoutAction});
    EXPECT_EQ(console.take(),
              (Lines{"requestAuthorization", "🔔 [Rep-Break] Notification permission granted", "notification",
                     "notification", "\U0001F514 [Rep-Break] Notification action: start-workout"}));
}

TEST_F(WorkoutNotifierTest, WithoutABundleItOnlyLogs) {
    bundle.bundleIdentifier.reset();
    EXPECT_FALSE(notifier.setUp());
    notifier.send();
    EXPECT_TRUE(notifications.requests.empty());
    EXPECT_EQ(console.take(),
              (Lines{"\u26A0\uFE0F [Rep-Break] Running without bundle - notifications disabled",
                     "🔔 [Rep-Break] Workout notification (notifications disabled in CLI mode)"}));
}

}  // namespace
