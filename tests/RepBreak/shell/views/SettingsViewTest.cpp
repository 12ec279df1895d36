// The settings window as it renders: at the scale and in the language the environment gives (each ctest
// case runs this with its own), nothing clipped, the picture kept; Esc and Ctrl+W close it.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "RepBreak/hooks/AgentHooks.h"
#include "RepBreak/hooks/views/AgentHooksSection.h"
#include "RepBreak/shell/AutostartEntry.h"
#include "RepBreak/shell/views/RepBreakApp.h"
#include "RepBreak/shell/views/SettingsView.h"
#include "platform/testing/FakeSettings.h"
#include "tests/support/ShellHarness.h"

namespace {

// Every text-bearing widget gets at least the width its text asks for and lies inside the window.
void expectNothingClipped(QWidget& window) {
    // In the window's own coordinates, the same ones mapTo gives for each widget below.
    QRect inside(QPoint(0, 0), window.size());
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A hidden widget may still have the geometry it had before any layout, so it proves
        // nothing.
        if (!widget->isVisible()) {
            continue;
        }
        QRect where(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(inside.contains(where)) << widget->metaObject()->className() << " outside the window";
        auto* label = qobject_cast<QLabel*>(widget);
        // Labels that wrap are left out: their size hint is only one of the shapes the text can
        // take, so a narrower and taller label need not be clipped.
        bool hasText = (label && !label->wordWrap()) || qobject_cast<QCheckBox*>(widget);
        if (hasText) {
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->metaObject()->className();
            EXPECT_GE(widget->height(), widget->sizeHint().height()) << widget->metaObject()->className();
        }
        // The title is painted by the box itself and belongs to no label, so it is measured here
        // in the box's own font.
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            int titleWidth = box->fontMetrics().horizontalAdvance(box->title());
            EXPECT_GT(box->width(), titleWidth) << box->title().toStdString();
        }
    }
}

// Gives each case a freshly shown window over settings held in a fake and an autostart entry in a
// temporary folder, so that no case touches the user's own configuration.
struct SettingsWindow : ::testing::Test {
    void SetUp() override {
        // The folder is the same for all cases of one process, so what an earlier case or an
        // aborted run left is cleared before the window is built.
        std::filesystem::remove_all(config);
        view = std::make_unique<SettingsView>(
            setting, [](double) {}, &autostart);
        view->present();
        // Sizes and visibility mean something only once the window is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override { std::filesystem::remove_all(config); }
    void save(const QString& name) {
        // The variant keeps runs from overwriting each other's pictures: "plain" with the variant
        // "de" becomes settings-plain-de.png, and without one settings-plain-default.png.
        const char* variant = std::getenv("SETTINGS_VARIANT");
        QDir().mkpath(SCREENS_DIR);
        QString file =
            QString(SCREENS_DIR) + "/settings-" + name + "-" + (variant ? variant : "default") + ".png";
        ASSERT_TRUE(view->grab().save(file));
    }

    // Declaration order matters: setting is built on settings, and view is given setting and
    // autostart, so view comes last and is destroyed first.
    FakeSettings settings;
    WorkoutDurationSetting setting{settings};
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path config = std::filesystem::temp_directory_path() /
                                   ("settings-view-" + std::to_string(QCoreApplication::applicationPid()));
    AutostartEntry autostart{config, "dev.repbreak.RepBreak", "/usr/bin/repbreak"};
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsWindow, FitsItsTextsAndOpensOnce) {
    EXPECT_EQ(view->windowTitle(), "Rep-Break Settings");
    expectNothingClipped(*view);
    save("plain");
}

TEST_F(SettingsWindow, GrowsForTextsAsLongAsGermanOnes) {
    // Taken before the texts change, to show that the window itself grew and did not just squeeze
    // its contents.
    QSize before = view->size();
    view->label()->setText("Auslösen nach: 30 s Wartezeit auf die Generierung durch das KI-Werkzeug");
    view->startAtLogin()->setText("Beim Anmelden automatisch starten und im Systembereich anzeigen");
    // The layouts pass the new sizes up one level per event-loop turn.
    QTest::qWait(50);
    EXPECT_GT(view->width(), before.width());
    expectNothingClipped(*view);
    save("long-texts");
}

// The menu's choice is in force until the next start: the window shows it, and stores nothing for it.
TEST_F(SettingsWindow, ShowsTheDurationInForce) {
    // The window's source captures this by reference, so assigning 90 below needs no second call
    // to followRunningDuration.
    double running = 15;
    view->followRunningDuration([&running] { return std::optional<double>(running); });
    // SetUp presented the window before it had a source to follow; presenting it again makes it
    // read the 15.
    view->close();
    view->present();
    auto label = [](const char* seconds) {
        return SettingsView::tr("Trigger after: %1s of waiting").arg(seconds).toStdString();
    };
    // The positions used here fit steps of 15 seconds that begin at 15: 0 is 15, 1 is 30 and 5 is
    // 90.
    EXPECT_EQ(view->slider()->value(), 0);
    EXPECT_EQ(view->label()->text().toStdString(), label("15"));
    running = 90;
    view->present();
    EXPECT_EQ(view->slider()->value(), 5);
    EXPECT_EQ(view->label()->text().toStdString(), label("90"));
    EXPECT_FALSE(settings.values.contains("workoutDuration"));
    // Moving the slider is a choice made in this window, so it is stored, and the label follows it
    // although the running duration still says 90.
    view->slider()->setValue(1);
    EXPECT_EQ(settings.values.at("workoutDuration"), "30.0");
    EXPECT_EQ(view->label()->text().toStdString(), label("30"));
}

// As the application opens it: after the menu's 15 seconds, the window shows 15.
TEST(SettingsFromTheMenu, TheWindowShowsTheMenusChoice) {
    ShellHarness h;
    WorkoutDurationSetting stored{h.settings};
    RepBreakApp app(h.ports(), stored);
    app.delegate()->applicationDidFinishLaunching();
    app.delegate()->setWorkoutDuration(15);
    app.openSettings();
    SettingsView* view = nullptr;
    // Looks for the window openSettings made among all top-level widgets; once view is set it is
    // kept, so the first match wins.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        view = view ? view : dynamic_cast<SettingsView*>(window);
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->label()->text().toStdString(),
              SettingsView::tr("Trigger after: %1s of waiting").arg("15").toStdString());
    // The menu's 15 changed only the running duration: the stored one still reads 30.
    EXPECT_EQ(stored.value(), 30.0);
    app.delegate()->applicationWillTerminate();
}

TEST_F(SettingsWindow, TheSwitchWritesTheAutostartEntry) {
    view->startAtLogin()->click();
    EXPECT_TRUE(autostart.isEnabled());
    // The second click has to undo the first, so the entry is checked in both directions.
    view->startAtLogin()->click();
    EXPECT_FALSE(autostart.isEnabled());
}

TEST_F(SettingsWindow, TheAgentsSwitchesChangeEachAgentsSettings) {
    std::filesystem::path home = config / "home";
    std::filesystem::create_directories(config / "bin");
    std::ofstream(config / "bin/repbreak-hook") << "#!/bin/sh\n";
    std::filesystem::create_directories(home / ".gemini");
    // Broken on purpose: switching gemini on below has to fail on this file.
    std::ofstream(home / ".gemini/settings.json") << "{ not json";
    AgentHooks hooks({home, {}, {}}, config / "bin/repbreak-hook");
    auto* section = new AgentHooksSection(hooks);
    view->addSection(section);
    // Presented again with the section in place, then given a turn of the event loop so that the
    // layouts can take it in.
    view->present();
    QApplication::processEvents();
    for (const char* agent : {"claude", "codex", "gemini"}) {
        EXPECT_FALSE(section->agentSwitch(agent)->isChecked()) << agent;
    }
    section->agentSwitch("claude")->click();
    EXPECT_TRUE(section->agentSwitch("claude")->isChecked());
    EXPECT_TRUE(hooks.installed("claude"));
    EXPECT_TRUE(section->problem()->isHidden());
    // The failure has to be visible twice: the switch falls back to off, and the problem text,
    // hidden until now, says why.
    section->agentSwitch("gemini")->click();
    EXPECT_FALSE(section->agentSwitch("gemini")->isChecked());
    EXPECT_FALSE(section->problem()->isHidden());
    EXPECT_TRUE(section->problem()->text().contains("not valid JSON"))
        << section->problem()->text().toStdString();
    // The problem text now needs room, so the layouts get another turn before clipping is checked.
    QApplication::processEvents();
    expectNothingClipped(*view);
    save("agents");
    // Gemini's failure must not stand in the way of removing claude's hook.
    section->agentSwitch("claude")->click();
    EXPECT_FALSE(hooks.installed("claude"));
    EXPECT_FALSE(section->agentSwitch("claude")->isChecked());
}

TEST_F(SettingsWindow, EscapeAndControlWClose) {
    for (auto [key, modifiers] :
         {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier}}) {
        view->present();
        // Shortcuts work only in the active window. Each round presents it anew because the round
        // before closed it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // Sent to the slider and not to the window: the keys have to work while a child widget
        // receives them.
        QTest::keyClick(view->slider(), key, modifiers);
        EXPECT_FALSE(view->isVisible()) << key;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before any widget and outlive them all. It also takes Qt's own options out of
    // argv before GoogleTest reads the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
