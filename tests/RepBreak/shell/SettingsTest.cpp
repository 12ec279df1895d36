/*
 * Follows the workout duration from its stored text to the detector. Text is first turned into a
 * number within 15 to 120 seconds, with 30 as the fallback; launch then hands the value to the
 * detector, and a moved slider changes detector, menu and store. The last test makes the store
 * unwritable and counts the warnings.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "tests/support/ShellHarness.h"

namespace {

TEST(WorkoutDurationSetting, StoredTextsBecomeUsableSeconds) {
    struct Case {
        std::optional<std::string> stored;
        double expected;
    };
    // Text that is not a whole number text, including "12x", "nan" and the comma in "0,5", gives
    // 30. Anything that parses is clamped instead: "-5" becomes 15 and "500" becomes 120. Overflow
    // and underflow count as parsed, so "1e999" ends at 120 and "1e-999" at 15.
    const Case cases[] = {
        {std::nullopt, 30.0}, {"45", 45.0},      {"75.0", 75.0},   {" 60 ", 60.0}, {"37.5", 37.5},
        {"abc", 30.0},        {"", 30.0},        {"12x", 30.0},    {"nan", 30.0},  {"inf", 120.0},
        {"-inf", 15.0},       {"1e999", 120.0},  {"1e-999", 15.0}, {"-5", 15.0},   {"500", 120.0},
        {"14.9", 15.0},       {"120.01", 120.0}, {"0,5", 30.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkoutDurationSetting::sanitized(c.stored), c.expected) << c.stored.value_or("(absent)");
    }
}

TEST(WorkoutDurationSetting, WritesTheValueAsANumberText) {
    FakeSettings settings;
    WorkoutDurationSetting setting(settings);
    setting.setValue(75);
    // The text keeps a decimal part even for whole seconds, and reading it back gives the same
    // value.
    EXPECT_EQ(settings.values.at("workoutDuration"), "75.0");
    EXPECT_EQ(setting.value(), 75.0);
}

TEST(WorkoutDurationSetting, DrivesTheDetectorAtLaunchAndWhenTheSliderMoves) {
    for (auto [stored, expected] :
         {std::pair<const char*, double>{"90", 90.0}, {"garbage", 30.0}, {"1e308", 120.0}}) {
        ShellHarness h;
        h.settings.values["workoutDuration"] = stored;
        auto delegate = h.launch();
        EXPECT_EQ(delegate->vibeDetector()->workoutTriggerDuration, expected) << stored;
    }

    ShellHarness h;
    auto delegate = h.launch();
    delegate->workoutDurationSettingChanged(105);
    EXPECT_EQ(delegate->vibeDetector()->workoutTriggerDuration, 105.0);
    EXPECT_EQ(h.statusItem().menu()->items[9].title, "Auto-Respond After (105s)");
    // Slider values pass the same limits as stored text, so infinity ends at 120.
    delegate->workoutDurationSettingChanged(std::numeric_limits<double>::infinity());
    EXPECT_EQ(delegate->vibeDetector()->workoutTriggerDuration, 120.0);
    // The slider prints nothing, unlike a choice from the menu, which logs its new duration.
    EXPECT_EQ(h.console.take(), std::vector<std::string>{});
}

TEST(WorkoutDurationSetting, AStoreThatCannotBeWrittenIsReportedOnce) {
    const std::string warning =
        "\u26A0\uFE0F [Rep-Break] Settings cannot be saved to "
        "/home/user/.config/RepBreak/RepBreak.ini: changes last until Rep-Break quits";
    // A store unwritable from the start is reported during launch, so both later changes stay
    // silent. One that fails later is reported at the first change, and the second change adds
    // nothing.
    for (bool fromTheStart : {true, false}) {
        ShellHarness h;
        h.settings.writable = !fromTheStart;
        h.makeDelegate()->applicationDidFinishLaunching();
        std::vector<std::string> out = h.console.take();
        EXPECT_EQ(std::count(out.begin(), out.end(), warning), fromTheStart ? 1 : 0);
        h.settings.writable = false;  // a write failed later
        for (int i = 0; i < 2; ++i) {
            h.delegate->workoutDurationSettingChanged(45);
            out = h.console.take();
            EXPECT_EQ(out, (fromTheStart || i > 0 ? std::vector<std::string>{} : std::vector{warning}));
        }
    }
}

}  // namespace
