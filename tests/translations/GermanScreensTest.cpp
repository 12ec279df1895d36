// The panel's screens under the user's German locale (LANG=de_DE.UTF-8): every text German, none cut.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "RepBreak/history/views/HistoryView.h"
#include "RepBreak/panel/views/AgentNoticeBanner.h"
#include "RepBreak/panel/views/TrainerVibeView.h"
#include "RepBreak/panel/views/WorkoutPromptView.h"
#include "RepBreak/shell/StatusMenu.h"
#include "RepBreak/shell/views/ShownTextTranslator.h"
#include "RepBreak/widgets/ActionButton.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/PanelText.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/views/WorkoutView.h"
#include "platform/linux/alerts/QtAlerts.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "tests/support/DetectorHarness.h"
#include "tests/support/ShellHarness.h"

namespace {

// Looks the text up through the installed translator. A text without a translation comes back in
// English, which is why tests compare the result with the original to find gaps.
QString shown(const std::string& english) {
    return QCoreApplication::translate("RepBreak", english.c_str());
}

// Events are processed first so that the picture shows the latest state. A failed assertion leaves
// only this function: the test is marked as failed but goes on.
void save(QWidget* widget, const QString& name) {
    QDir().mkpath(SCREENS_DIR);
    QApplication::processEvents();
    ASSERT_TRUE(widget->grab().save(QString(SCREENS_DIR) + "/de-" + name + ".png"));
}

// Every one-line text on show has the room its text needs, and every button shows its whole title.
void expectNothingClipped(QWidget* screen, const char* state) {
    QApplication::processEvents();  // lays out what the last change showed
    // No Q_OBJECT in these classes, so findChildren cannot tell them apart; dynamic_cast can.
    for (auto* widget : screen->findChildren<QWidget*>()) {
        // Texts whose height depends on their width are left out, because they wrap instead of
        // needing their full width on one line. Hidden ones are left out too, as they may not have
        // been laid out for this state.
        auto* text = dynamic_cast<PanelText*>(widget);
        if (text && text->isVisibleTo(screen) && !text->hasHeightForWidth()) {
            EXPECT_LE(text->sizeHint().width(), text->width()) << state << ": " << text->text().toStdString();
        }
    }
    for (auto* widget : screen->findChildren<QWidget*>()) {
        auto* button = dynamic_cast<ActionButton*>(widget);
        if (button && button->isVisibleTo(screen)) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << state << ": " << button->text().toStdString();
            // A button's geometry is relative to its parent, so it is moved by the parent's
            // position in the screen before the two rectangles are compared.
            EXPECT_TRUE(screen->rect().contains(
                button->geometry().translated(button->parentWidget()->mapTo(screen, QPoint()))))
                << state << ": " << button->text().toStdString();
        }
    }
}

//! Whether the text fits `lines` lines of the width in the font, without eliding.
bool fitsLines(const QString& text, const QFont& font, int width, int lines) {
    PanelText probe(text, font, QColor(Qt::white));
    // One line more than allowed lets a text that is too long show itself by its height. With a
    // limit of exactly `lines` it would be cut to fit and the check could not fail. For two lines
    // of height 13 the bound is 26, and a third line goes past it.
    probe.setMaxLines(lines + 1);
    return probe.heightForWidth(width) <= std::ceil(QFontMetricsF(font).height() * lines);
}

// A shown trainer view over a detector harness, whose state the tests set by hand. The view is
// declared last and so destroyed first, while the loop, console, catalogue and symbols given to it
// still exist.
struct Fixture {
    Fixture() {
        view = std::make_unique<TrainerVibeView>(
            TrainerVibeView::Ports{harness.loop, harness.console, catalogue, symbols}, harness.detector,
            nullptr, nullptr, nullptr, nullptr);
        view->show();
    }
    // Finds a button by its object name, passing over hidden ones, since screens that are not on
    // show may hold buttons of the same name. Null when none is visible.
    QAbstractButton* button(const char* name) {
        for (auto* candidate : view->findChildren<QAbstractButton*>(name)) {
            if (candidate->isVisibleTo(view.get())) {
                return candidate;
            }
        }
        return nullptr;
    }
    // The assertion ends only this helper, so a caller goes on after a missing button and must
    // check for itself whatever it depends on next.
    void click(const char* name) {
        QAbstractButton* target = button(name);
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    DetectorHarness harness;
    SystemRandomSource random;
    ExerciseCatalogue catalogue{random};
    Symbols symbols{harness.console};
    std::unique_ptr<TrainerVibeView> view;
};

TEST(GermanScreens, MonitoringAndPrompt) {
    Fixture f;
    auto& d = *f.harness.detector;
    auto* status = dynamic_cast<PanelText*>(f.view->findChild<QWidget*>("status"));
    EXPECT_EQ(status->text(), "Suche nach dem Vibe …");
    expectNothingClipped(f.view.get(), "idle");
    save(f.view.get(), "monitoring-idle");
    // The test writes the detector's fields directly instead of letting time and windows drive it.
    // The label is read with no event processing in between, so the view has to follow each change
    // at once.
    d.currentApp = std::string("Terminal");
    d.isInAITool = true;
    d.currentState = VibeState::inAIApp("Terminal");
    EXPECT_EQ(status->text(), "In Terminal – tippen oder warten …");
    expectNothingClipped(f.view.get(), "in tool");
    save(f.view.get(), "monitoring-in-tool");

    d.isWaitingForGeneration = true;
    // The fraction checks that seconds are cut and not rounded: 12.7 must read as 12 in both the
    // status and the countdown.
    d.waitingDuration = 12.7;
    d.currentState = VibeState::waitingForGeneration("Terminal", 12.7);
    EXPECT_EQ(status->text(), "Wartet in Terminal … 12 s");
    EXPECT_EQ(dynamic_cast<PanelText*>(f.view->findChild<QWidget*>("countdown"))->text(),
              "12 s / 30 s bis zum Training");
    EXPECT_EQ(f.button("skip")->text(), "ÜBERSPRINGEN");
    expectNothingClipped(f.view.get(), "waiting");
    save(f.view.get(), "monitoring-waiting");

    d.currentState = VibeState::workout();
    // The later checks are about the prompt, so the test stops here if the workout state did not
    // bring it up.
    ASSERT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    QTest::qWait(500);  // past the cross-fade from the monitoring display
    expectNothingClipped(f.view.get(), "prompt");
    // The prompt paints its texts; each has the card's inner width, LET'S GO the disc's.
    EXPECT_LE(QFontMetricsF(PanelStyle::monoFont(13, QFont::Medium))
                  .horizontalAdvance(WorkoutPromptView::tr("You've been waiting a while...")),
              260);
    EXPECT_LE(QFontMetricsF(PanelStyle::monoFont(11))
                  .horizontalAdvance(WorkoutPromptView::tr("Perfect time for a quick stretch!")),
              260);
    EXPECT_LE(QFontMetricsF(PanelStyle::monoFont(11, QFont::Black))
                  .horizontalAdvance(WorkoutPromptView::tr("LET'S GO")),
              90);
    save(f.view.get(), "prompt");
}

// An agent's call over the screen on show: German, and the strip as high as the lines a long folder name
// takes.
TEST(GermanScreens, AgentNoticeOverTheCurrentScreen) {
    Fixture f;
    auto& d = *f.harness.detector;
    d.setWorkoutRunning(true);  // the user exercises: the call is told
    d.agentSessionsChanged(false, std::string("Claude Code in repbreak-website needs your approval"));
    AgentNoticeBanner* banner = f.view->agentNotice();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(f.view.get()));
    EXPECT_EQ(banner->text(), "Claude Code in repbreak-website braucht deine Freigabe");
    // The two checks below hold the banner between them: the text must fit three lines of the
    // width left after the padding on both sides, and the banner must be at least three lines
    // high.
    const int lines = 3;
    EXPECT_TRUE(fitsLines(banner->text(), AgentNoticeBanner::font(),
                          banner->width() - 2 * AgentNoticeBanner::padding, lines));
    EXPECT_GE(banner->height(), QFontMetrics(AgentNoticeBanner::font()).lineSpacing() * lines);
    save(f.view.get(), "agent-notice");
    // A key press counts as the user's return and must take the banner off the screen.
    d.handleKeyEvent();  // the user is back
    EXPECT_FALSE(banner->isVisibleTo(f.view.get()));
}

TEST(GermanScreens, WorkoutForEveryExercise) {
    Fixture f;
    f.click("workout");
    ASSERT_NE(f.view->workoutView(), nullptr);
    // The reference stays in use until the end of the test, to read the chosen exercise's duration
    // and see it completed.
    auto& model = f.view->workoutView()->viewModel();
    EXPECT_EQ(f.button("shuffle")->text(), "ZUFALL");
    // Object names stay English whatever the language, so chips are found by the untranslated
    // category name.
    ASSERT_NE(f.button("chip.Eye Care"), nullptr);
    QFont name = PanelStyle::monoFont(14, QFont::Bold);
    QFont description = PanelStyle::monoFont(10);
    QFont badge = PanelStyle::monoFont(8, QFont::Bold);
    for (const Exercise& exercise : f.catalogue.entries()) {
        QString shownName = shown(exercise.name);
        QString shownDescription = shown(exercise.description);
        // A missing translation falls back to the English text and fails here. A translation
        // spelled like the English would fail as well, so each exercise needs a German name and
        // description that differ.
        EXPECT_NE(shownName.toStdString(), exercise.name);
        EXPECT_NE(shownDescription.toStdString(), exercise.description);
        EXPECT_LE(QFontMetricsF(name).horizontalAdvance(shownName), 260) << exercise.name;
        // Descriptions may wrap, so they are measured as up to two lines of 240 pixels, while the
        // name has to fit on a single line of 260.
        EXPECT_TRUE(fitsLines(shownDescription, description, 240, 2)) << shownDescription.toStdString();
        // The category is measured in capitals, which are usually wider than the text in the
        // catalogue, and 16 pixels are added before comparing with the card's width.
        EXPECT_LE(QFontMetricsF(badge).horizontalAdvance(
                      shown(std::string(rawValue(exercise.category))).toUpper()) +
                      16,
                  260);
    }
    // The card's length as the other German texts write seconds ("Training nach (30 s)").
    EXPECT_EQ(WorkoutView::durationText(30).toStdString(), "30 s");
    f.click("chip.Eye Care");
    expectNothingClipped(f.view->workoutView(), "ready");
    save(f.view.get(), "workout-ready");

    f.click("start");
    // Two clocks are at work: advance() moves the harness's loop, which the exercise's timer
    // follows, and qWait() lets real time pass for Qt's own events and animations.
    f.harness.loop.advance(Seconds(3));
    QTest::qWait(1100);
    expectNothingClipped(f.view->workoutView(), "running");
    save(f.view.get(), "workout-running");

    // Together with the 3 seconds above this runs one second past the end: a 30 second exercise
    // gets 3 + 28 = 31.
    f.harness.loop.advance(Seconds(static_cast<double>(model.currentExercise.get().duration) - 2));
    ASSERT_TRUE(model.isComplete.get());
    EXPECT_LE(
        QFontMetricsF(PanelStyle::monoFont(14, QFont::Bold)).horizontalAdvance(WorkoutView::tr("NICE WORK!")),
        260);
    EXPECT_LE(
        QFontMetricsF(PanelStyle::monoFont(10)).horizontalAdvance(WorkoutView::tr("Returning to monitor...")),
        260);
    QTest::qWait(1100);
    save(f.view.get(), "workout-complete");
}

TEST(GermanScreens, HistoryChart) {
    HistorySummary summary;
    summary.today = 1;
    summary.streak = 3;
    // Fourteen days with varied values: `day % 4` runs through 0 to 3, so days 8, 12 and 16 have
    // none of the first kind, and the other count is 1 on days 6, 9, 12, 15 and 18.
    for (int day = 5; day <= 18; ++day) {
        summary.lastDays.push_back({"2026-12-" + std::to_string(day), day % 4, 0, day % 3 == 0 ? 1 : 0, 0});
    }
    HistoryView view(summary);
    view.resize(326, view.height());
    view.show();
    save(&view, "history");
    // The chart paints its texts itself, so there are no label widgets to measure. The view
    // reports each text's width and the room it was given instead.
    for (const auto& text : view.drawnTexts()) {
        EXPECT_LE(text.width, text.room.width()) << text.text.toStdString();
    }
    std::vector<QString> texts;
    for (const auto& text : view.drawnTexts()) {
        texts.push_back(text.text);
    }
    // Only the first four texts are compared, in drawing order, so at least four must have been
    // drawn.
    EXPECT_EQ(std::vector<QString>(texts.begin(), texts.begin() + 4),
              (std::vector<QString>{"Heute: 1", "Serie: 3 Tage", "Erledigt", "Abgelehnt"}));
}

TEST(GermanScreens, TextsOfTheToolkitFreeCodeAsShown) {
    // Besides plain sentences, the cases cover names that could confuse the matching: "%2" inside
    // an application name must not be taken for a placeholder, and " in " inside a folder name
    // must not split the sentence in the wrong place. Names alone, and "Waiting: " with nothing
    // after it, come back unchanged.
    std::vector<std::pair<std::string, QString>> cases{
        {"Waiting: Terminal...", "Wartet: Terminal …"},
        {"In: Visual Studio Code", "In: Visual Studio Code"},
        {"Snoozed until 14:05", "Pausiert bis 14:05"},
        {"90 seconds", "90 Sekunden"},
        {"Auto-Respond After (30s)", "Training nach (30 s)"},
        {"1 workout today", "1 Training heute"},
        {"3 workouts today", "3 Trainings heute"},
        {"Waiting in %2 app... 5s", "Wartet in %2 app … 5 s"},
        {"1 agent working", "1 Agent arbeitet"},
        {"2 agents working", "2 Agenten arbeiten"},
        {"Claude Code in api is done", "Claude Code in api ist fertig"},
        {"Gemini CLI in my in folder needs your approval",
         "Gemini CLI in my in folder braucht deine Freigabe"},
        {"Scanning for vibe...", "Suche nach dem Vibe …"},
        {"Time for a micro-workout!", "Zeit für ein Mikro-Training!"},
        {"Rep-Break", "Rep-Break"},
        {"Waiting: ", "Waiting: "},
    };
    for (const auto& [english, german] : cases) {
        EXPECT_EQ(shown(english), german) << english;
    }
    // Every entry of the tray menu, snoozed and not, is German but for the name.
    std::function<void(const std::vector<MenuItem>&)> expectGerman = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (!item.isSeparator && item.title != "Rep-Break") {
                EXPECT_NE(shown(item.title).toStdString(), item.title);
            }
            expectGerman(item.submenu);
        }
    };
    // Built once with a snooze time and once without, as the entries may differ between the two.
    expectGerman(StatusMenu::build(std::string("09:00"), 45.0).items);
    expectGerman(StatusMenu::build(std::nullopt, std::nullopt).items);
}

TEST(GermanScreens, AccessibilityAlert) {
    ShellHarness h;
    // Without this permission the launch raises the alert that the test is about.
    h.trust.trusted = false;
    QtAlerts alerts;
    QStringList shownTexts;
    // Set up before the launch, since the alert opens during it. The callback reads the real
    // message box and takes its picture, and the answer given is the second button, "Beenden".
    alerts.answerNextWith(Alerts::firstButtonReturn + 1, [&](QMessageBox& box) {
        shownTexts << box.text() << box.informativeText();
        for (auto* button : box.buttons()) {
            shownTexts << button->text();
        }
        box.show();
        save(&box, "alert");
    });
    // The harness's ports, except that the real Qt alerts stand in place of the fake ones, so that
    // the translated box is truly built.
    auto delegate =
        AppDelegate::create({h.loop, h.console, h.application, h.trust, h.statusBar, h.notifications, alerts,
                             h.bundle, h.workspace, h.input, h.settings, h.timeFormatter, h.windows,
                             h.screens, h.trainerViews, h.processMonitor, h.random});
    delegate->applicationDidFinishLaunching();
    // The message, the explanation and two button titles. It stops the test before the indexes
    // below could go out of range.
    ASSERT_EQ(shownTexts.size(), 4);
    EXPECT_EQ(shownTexts[0], "Rep-Break braucht die Berechtigung für Bedienungshilfen");
    EXPECT_TRUE(shownTexts[1].startsWith("Rep-Break beobachtet deine Tastatur"))
        << shownTexts[1].toStdString();
    EXPECT_EQ(shownTexts.mid(2), (QStringList{"Systemeinstellungen öffnen", "Beenden"}));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name when the application object is made, so this has to come first.
    // With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The language comes from LANG alone, as for a user who set nothing else.
    for (const char* other : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        // Each of these takes precedence over LANG when Qt picks the language, and so could switch
        // the tests to another one.
        qunsetenv(other);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // As the application does: the catalogue of the user's language. Listing the tests needs none.
    ShownTextTranslator translator;
    // Both conditions are needed: a German locale and a catalogue that loads for it. The second is
    // tried only when the first holds.
    bool german = QLocale().language() == QLocale::German && translator.loadFor(QLocale(), TRANSLATIONS_DIR);
    if (!german && !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(stderr, "no German catalogue for the locale %s in %s\n", qPrintable(QLocale().name()),
                     TRANSLATIONS_DIR);
        // Ends with a failure before any test runs, so a missing locale or catalogue gives one
        // clear message instead of a failure for every text.
        return 1;
    }
    // The translator is not copied. It is a local of main and so outlives all the tests run below.
    QApplication::installTranslator(&translator);
    return RUN_ALL_TESTS();
}
