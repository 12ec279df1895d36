/*
 * Shows a HistoryView inside the settings window and checks the texts it paints, first before the
 * history is opened and then after days are loaded and workouts recorded. The view takes the
 * summary published by WorkoutHistory, so the test changes the history and paints again without
 * touching the view. A picture of the window is saved as well, and main prepares Qt before the
 * tests run.
 */
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/history/views/HistoryView.h"
#include "RepBreak/shell/views/SettingsView.h"
#include "RepBreak/shell/views/ShownTextTranslator.h"
#include "platform/testing/FakeSettings.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"
#include "tests/support/ScriptedHistoryStore.h"

namespace {

// grab() forces a paint, so drawnTexts holds the current state. A text wider than its room fails
// here too.
std::vector<QString> drawn(HistoryView& view) {
    view.grab();  // paints
    std::vector<QString> texts;
    for (const auto& text : view.drawnTexts()) {
        texts.push_back(text.text);
        EXPECT_LE(text.width, text.room.width()) << text.text.toStdString();
    }
    return texts;
}

// Two weeks of sample history in the settings window, following the history as it grows.
TEST(HistoryView, InTheSettingsWindow) {
    VirtualMainLoop loop;  // 2026-12-18, in UTC here
    RecordingConsole console;
    ScriptedHistoryStore store(loop);
    store.stored = std::vector<HistoryDay>{};
    for (int day = 5; day <= 17; ++day) {
        // By these formulas the 15th has (15 * 7) % 5 = 0 completions, the 16th 2 and the 17th 4;
        // with the two added today the streak is 3 days.
        store.stored->push_back({"2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day),
                                 (day * 7) % 5, day % 4 == 0 ? 1 : 0, (day * 3) % 4 == 1 ? 1 : 0,
                                 day % 5 == 0});
    }
    auto history = WorkoutHistory::create({loop, console, store});
    FakeSettings settings;
    WorkoutDurationSetting setting(settings);
    SettingsView window(setting, nullptr);
    window.adjustSize();
    int before = window.height();
    auto* chart = new HistoryView(history->summary);
    window.addSection(chart);
    window.adjustSize();
    EXPECT_GE(window.height(), before + chart->sizeHint().height());
    window.show();
    EXPECT_EQ(drawn(*chart), std::vector<QString>{"No workout history"});

    history->open();
    loop.runPosted();
    Exercise exercise;
    exercise.name = "Neck Rolls";
    history->exerciseCompleted(exercise);
    history->exerciseCompleted(exercise);
    history->promptDeclined();
    std::vector<QString> texts = drawn(*chart);
    // Two headings, two outcome names and one label for each of the 14 days.
    ASSERT_EQ(texts.size(), 4u + 14u);
    EXPECT_EQ(std::vector<QString>(texts.begin(), texts.begin() + 4),
              (std::vector<QString>{"Today: 2", "Streak: 3 days", "Completed", "Declined"}));
    EXPECT_EQ(texts[4], "05");
    EXPECT_EQ(texts.back(), "18");
    QApplication::processEvents();
    QDir().mkpath(SCREENS_DIR);
    ASSERT_TRUE(window.grab().save(QString(SCREENS_DIR) + "/settings-history.png"));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this when the application object is built, so it has to be set before that; the
    // offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownTextTranslator translator;  // English, for its plural forms
    if (!translator.loadFor(QLocale(QLocale::English), TRANSLATIONS_DIR)) {
        std::fprintf(stderr, "no English catalogue in %s\n", TRANSLATIONS_DIR);
        return 1;
    }
    QApplication::installTranslator(&translator);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
