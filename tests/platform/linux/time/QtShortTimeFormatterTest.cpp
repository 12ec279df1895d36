// Times to the minute, as the tray's tooltip and the menu show a snooze's end: in the C locale too, whose
// short format has the seconds (each ctest case runs this with its own locale).
#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "platform/linux/time/QtShortTimeFormatter.h"

namespace {

TEST(QtShortTimeFormatter, FormatsLoseTheirSecondsOnly) {
    const std::pair<QString, QString> cases[] = {
        {"HH:mm:ss", "HH:mm"}, {"h:mm:ss AP", "h:mm AP"}, {"HH.mm.ss", "HH.mm"},
        {"HH:mm", "HH:mm"},    {"h:mm AP", "h:mm AP"},    {"H:mm:s", "H:mm"},
    };
    for (const auto& [format, expected] : cases) {
        EXPECT_EQ(QtShortTimeFormatter::withoutSeconds(format).toStdString(), expected.toStdString());
    }
}

TEST(QtShortTimeFormatter, ShowsHoursAndMinutesInTheLocaleOfTheEnvironment) {
    // 2026-12-18 04:15:48 UTC; TZ=UTC.
    Instant instant{std::chrono::seconds(1797567348)};
    std::string shown = QtShortTimeFormatter().shortTime(instant);
    EXPECT_EQ(shown, std::getenv("EXPECTED_TIME")) << QLocale::system().name().toStdString();
}

}  // namespace
