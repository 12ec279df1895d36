/*
 * Drives the trainer panel without a display and checks its modes, callbacks, layout and pictures.
 * A test sets the detector's observable values or clicks a button found by name; the view changes
 * its mode at once and leaves marks in the harness's console, which are then read and emptied, so
 * each check sees just what came since the last. Two clocks are at work: advancing the harness's
 * loop moves countdowns, while QTest::qWait lets Qt's animations run in real time. Widgets need
 * the application that main creates, and many tests save pictures into SCREENS_DIR.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/panel/views/TrainerVibeView.h"
#include "RepBreak/panel/views/WorkoutPromptView.h"
#include "RepBreak/widgets/ActionButton.h"
#include "RepBreak/widgets/GridPattern.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/PanelText.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/WorkoutJournal.h"
#include "RepBreak/workout/views/WorkoutView.h"
#include "platform/RandomSource.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "tests/support/DetectorHarness.h"

namespace {

using Lines = std::vector<std::string>;

// The same exercises on every run, so that the pictures of two builds can be compared pixel by pixel.
class SteppingRandom final : public RandomSource {
  public:
    // Counts up and takes the remainder, so bounds of 4 give 0, 1, 2, 3, 0. A bound of zero would
    // divide by zero.
    std::uint64_t uniformBelow(std::uint64_t bound) override { return next++ % bound; }
    void fill(std::uint8_t* bytes, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            // Draws on the same counter as uniformBelow, and keeps the low byte: after 255 comes
            // 0.
            bytes[i] = static_cast<std::uint8_t>(next++);
        }
    }

  private:
    // Starts anew with each object, so what a test gets depends only on the order of its own
    // calls.
    std::uint64_t next = 0;
};

struct Fixture {
    Fixture() {
        // Made in the body, after the members it is given are ready. The callbacks just leave
        // marks in the console, where their order can be read.
        view = std::make_unique<TrainerVibeView>(
            TrainerVibeView::Ports{harness.loop, harness.console, catalogue, symbols}, harness.detector,
            nullptr, [this] { harness.console.mark("onDismissSession"); },
            [this] { harness.console.mark("onEnterWorkout"); },
            [this] { harness.console.mark("onExitWorkout"); });
    }

    VibeDetector& detector() { return *harness.detector; }
    // Names are not unique: the monitoring screen and the workout each have a "skip". The one
    // returned is visible within the view, which also works while the view itself has never been
    // shown. Null when there is none.
    QAbstractButton* button(QWidget* in, const char* name) {
        for (auto* candidate : in->findChildren<QAbstractButton*>(name)) {
            if (candidate->isVisibleTo(view.get())) {
                return candidate;
            }
        }
        return nullptr;
    }
    // Looks at the first widget of that name alone, unlike button(); for a name used on two
    // screens, ask button() with the screen to search.
    bool shows(const char* name) {
        auto* widget = view->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(view.get());
    }
    // A failed assertion leaves this helper, not the test that called it, so the steps after a
    // click that found no button still run.
    void click(const char* name) {
        auto* target = button(view.get(), name);
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void save(const char* name) {
        QDir().mkpath(SCREENS_DIR);
        // Lets waiting layout and paint events through, so the picture shows the state just set.
        QApplication::processEvents();
        ASSERT_TRUE(view->grab().save(QString(SCREENS_DIR) + "/" + name + ".png"));
    }
    // Keeps the entries that begin with "on" and drops the console's other output. Taking empties
    // the console, so a call with its result unused serves to forget what came before.
    Lines marks() {
        Lines out;
        for (auto& entry : harness.console.take()) {
            if (entry.rfind("on", 0) == 0) {
                out.push_back(entry);
            }
        }
        return out;
    }

    // The order of these members matters: the view is declared last and so destroyed first, while
    // the harness, the catalogue and the symbols it was given still exist.
    DetectorHarness harness;
    SteppingRandom random;
    ExerciseCatalogue catalogue{random};
    Symbols symbols{harness.console};
    std::unique_ptr<TrainerVibeView> view;
};

// Every part of the screen at its own size: no two visible parts overlap and none leaves the card.
void expectNoOverlap(QWidget* screen, const char* state) {
    std::vector<QWidget*> parts;
    // Direct children only: their geometry is given in the screen's own coordinates, so it can be
    // compared with the screen and among themselves without mapping.
    for (auto* child : screen->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(screen)) {
            parts.push_back(child);
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(screen->rect().contains(parts[i]->geometry()))
            << state << ": " << parts[i]->objectName().toStdString() << " leaves the card";
        // Starts behind i, so each pair is compared once and no part with itself.
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                << state << ": " << parts[i]->objectName().toStdString() << " overlaps "
                << parts[j]->objectName().toStdString();
        }
    }
}

TEST(Symbols, EveryNameUsedHasAGlyphInTheFont) {
    RecordingConsole console;
    Symbols symbols(console);
    // Without the symbol font, the glyphs below would be looked up in some other font.
    ASSERT_TRUE(symbols.isFontLoaded());
    QRawFont raw = QRawFont::fromFont(symbols.font(24));
    for (auto name : Symbols::knownNames()) {
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(*Symbols::codepoint(name)))) << name;
    }
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    // Goes through the whole catalogue, so the random source has no bearing on the result.
    for (auto& exercise : catalogue.entries()) {
        EXPECT_TRUE(Symbols::codepoint(exercise.icon).has_value()) << exercise.icon;
    }
}

TEST(Symbols, UnknownNameDrawsNothingAndIsReportedOnce) {
    RecordingConsole console;
    Symbols symbols(console);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    symbols.draw(painter, QRectF(0, 0, 20, 20), "no.such.symbol", 16, Qt::white);
    // The same name a second time, to show that a drawing repeated with each repaint does not fill
    // the console.
    symbols.draw(painter, QRectF(0, 0, 20, 20), "no.such.symbol", 16, Qt::white);
    // The painter has to be finished with the image before its pixels are compared.
    painter.end();
    EXPECT_EQ(console.entries(), Lines{"\u26A0\uFE0F [Rep-Break] Unknown symbol: no.such.symbol"});
    EXPECT_EQ(image, [] {
        QImage empty(20, 20, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }());
}

TEST(GridPattern, LineOffsetsIncludeTheFarEdge) {
    EXPECT_EQ(GridPattern::lineOffsets(0), (std::vector<double>{0}));
    // Lines lie 20 apart from 0 up to and including the length: 30 ends at 20, and 40 still gets a
    // line on its edge. By the same count 300 gives 300 / 20 + 1 = 16.
    EXPECT_EQ(GridPattern::lineOffsets(30), (std::vector<double>{0, 20}));
    EXPECT_EQ(GridPattern::lineOffsets(40), (std::vector<double>{0, 20, 40}));
    EXPECT_EQ(GridPattern::lineOffsets(300).size(), 16u);
    EXPECT_EQ(GridPattern::lineOffsets(400).size(), 21u);
}

TEST(ActionButton, HoverNeverRunsTheActionAndAClickRunsItOnce) {
    RecordingConsole console;
    Symbols symbols(console);
    int runs = 0;
    ActionButton button(symbols, "SKIP", "forward.fill", Qt::gray, [&] { ++runs; });
    // Nothing lays this button out, so it gets its preferred size by hand; the click later goes to
    // its middle.
    button.resize(button.sizeHint());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent directly, as there is no real pointer: the button has handled it by the time the call
    // returns.
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
    EXPECT_EQ(runs, 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

// SKIP, hovered when the countdown gives way to START and back again once START is clicked: it comes
// back resting, though no leave reached it while it was away.
TEST(ActionButton, OneThatComesBackOnScreenStartsResting) {
    Fixture f;
    f.view->show();
    f.click("workout");
    f.click("start");
    auto* skip = dynamic_cast<ActionButton*>(f.button(f.view->workoutView(), "skip"));
    ASSERT_NE(skip, nullptr);
    QImage resting = skip->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(skip, &enter);
    QTest::qWait(300);  // past the hover's cross-fade
    // Proves that hovering changes the picture at all; otherwise the last comparison would pass
    // for a button that never lights up.
    ASSERT_NE(skip->grab().toImage(), resting);
    f.click("skip");
    f.click("start");
    // The very same button must come back. A newly made one would be at rest anyway and show
    // nothing.
    ASSERT_EQ(f.button(f.view->workoutView(), "skip"), skip);
    EXPECT_FALSE(skip->isHovered());
    EXPECT_EQ(skip->grab().toImage(), resting);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TrainerVibeView, MonitoringScreens) {
    Fixture f;
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    EXPECT_FALSE(f.shows("progressBar"));
    f.save("monitoring-idle");

    // The values are set one by one, as the detector would hold them; the view follows each change
    // without waiting.
    f.detector().currentApp = std::string("Terminal");
    f.detector().isInAITool = true;
    f.detector().currentState = VibeState::inAIApp("Terminal");
    EXPECT_FALSE(f.shows("progressBar"));
    f.save("monitoring-in-tool");

    f.detector().isWaitingForGeneration = true;
    f.detector().currentState = VibeState::waitingForGeneration("Terminal", 12.7);
    f.detector().waitingDuration = 12.7;
    EXPECT_TRUE(f.shows("progressBar"));
    // The 12.7 seconds are cut to 12, not rounded to 13.
    EXPECT_EQ(dynamic_cast<PanelText*>(f.view->findChild<QWidget*>("countdown"))->text(),
              "12s / 30s until workout");
    f.save("monitoring-waiting");
    EXPECT_TRUE(f.marks().empty());
}

TEST(TrainerVibeView, LongApplicationNameEndsInAnEllipsisWithinItsRow) {
    Fixture f;
    // Must be wider than its label for the test to mean anything; the comparison of widths below
    // checks that.
    const QString name = "LibreOffice Impress Presentation Suite";
    f.detector().currentApp = name.toStdString();
    f.detector().currentState = VibeState::idle();
    f.save("monitoring-long-app");
    auto* text = dynamic_cast<PanelText*>(f.view->findChild<QWidget*>("appName"));
    ASSERT_NE(text, nullptr);
    QString shown = text->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without the ellipsis the rest must be the beginning of the name, so the cut is at the end
    // and not in the middle.
    EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
    // Has to be the font the label draws with, or the widths measured here say nothing about the
    // label.
    QFontMetricsF metrics(PanelStyle::monoFont(11, QFont::Medium));
    EXPECT_GT(metrics.horizontalAdvance(name), text->width());
    EXPECT_LE(metrics.horizontalAdvance(shown), text->width());
    QWidget* row = text->parentWidget();
    EXPECT_TRUE(row->rect().contains(text->geometry()));
    // The row also keeps 20 from the left and right edges of what holds it.
    EXPECT_TRUE(row->parentWidget()->rect().adjusted(20, 0, -20, 0).contains(row->geometry()));
}

// Brings the view to the prompt and returns it, or null if no prompt is among the view's direct
// children; callers check that before use.
WorkoutPromptView* showPrompt(Fixture& f) {
    f.detector().currentState = VibeState::workout();
    f.view->show();
    QTest::qWait(400);  // past the cross-fade
    for (auto* child : f.view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* prompt = dynamic_cast<WorkoutPromptView*>(child)) {
            return prompt;
        }
    }
    return nullptr;
}

TEST(WorkoutPromptView, StackSpacingShowsNextToItsFlexibleSpaces) {
    Fixture f;
    WorkoutPromptView* prompt = showPrompt(f);
    ASSERT_NE(prompt, nullptr);
    std::vector<QRect> parts;
    QRect header = prompt->findChild<QWidget*>("close")->geometry();
    parts.push_back(header);
    for (const char* name : {"message", "letsGo", "notNow"}) {
        auto* part = prompt->findChild<QWidget*>(name);
        ASSERT_NE(part, nullptr) << name;
        parts.push_back(part->geometry());
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // 16 on each side of the flexible space between them.
        EXPECT_GE(parts[i].top() - parts[i - 1].bottom() - 1, 32) << i;
    }
}

TEST(WorkoutPromptView, RipplesGrowPastTheButtonsFrame) {
    Fixture f;
    WorkoutPromptView* prompt = showPrompt(f);
    ASSERT_NE(prompt, nullptr);
    QRect button = prompt->findChild<QWidget*>("letsGo")->geometry();
    QPointF centre = QRectF(button).center();
    // Holds the animation still at its beginning, so the two pictures differ by the moment chosen
    // and not by when they were taken.
    prompt->pauseAt(0);
    QImage resting = f.view->grab().toImage();
    // The outer ring 0.6 s into its pulse: well past its resting radius of 70 and the button's edge at 70.
    double seconds = 0.6 + 0.6;
    double phase = PanelStyle::repeating(seconds, 0.6, 1.5, false, PanelStyle::easeOut());
    double radius = 70 * (1 + 0.3 * phase);
    // Guards the test itself: 78 is reached once the phase passes about 0.38, since 70 * (1 + 0.3
    // * 0.38) is 78. Below that the ring would be too near the button's edge to tell apart.
    ASSERT_GT(radius, 78);
    prompt->pauseAt(seconds);
    QImage grown = f.view->grab().toImage();
    f.save("prompt-ripples");
    int strongest = 0;
    // Looks two pixels to either side of the expected radius, since rounding and smooth edges can
    // move the ring a little, and keeps the greatest change.
    for (int dx = -2; dx <= 2; ++dx) {
        QPoint at = (centre + QPointF(radius + dx, 0)).toPoint();
        strongest = std::max(strongest, std::abs(qRed(grown.pixel(at)) - qRed(resting.pixel(at))));
    }
    // The ring is faint, so a change of 5 in 255 is enough; the same pixels without a ring are the
    // measure.
    EXPECT_GE(strongest, 5) << "no ring drawn at radius " << radius;
}

// Entering and leaving the prompt cross-fade the displays; the mode and the callbacks change at once.
TEST(TrainerVibeView, MonitoringAndPromptCrossFade) {
    struct Case {
        const char* name;
        VibeState before;
        VibeState after;
        TrainerViewMode mode;
    };
    for (const Case& c :
         {Case{"enter", VibeState::idle(), VibeState::workout(), TrainerViewMode::workoutPrompt},
          Case{"cancel", VibeState::workout(), VibeState::idle(), TrainerViewMode::monitoring}}) {
        Fixture f;
        f.detector().currentState = c.before;
        f.view->show();
        // Lets the first showing settle, so that the picture to start from holds no fade of its
        // own.
        QTest::qWait(500);
        QImage from = f.view->grab().toImage();
        f.detector().currentState = c.after;
        // Asked before any waiting: the mode must not depend on the fade having ended.
        EXPECT_EQ(f.view->viewMode(), c.mode) << c.name;
        std::vector<QImage> frames;
        // Collects pictures while the fade's overlay is up. The limit of 30 rounds ends the loop
        // even if the overlay never goes, which is then reported below.
        for (int i = 0; i < 30 && f.shows("crossFade"); ++i) {
            frames.push_back(f.view->grab().toImage());
            QTest::qWait(20);
        }
        QTest::qWait(400);
        EXPECT_FALSE(f.shows("crossFade")) << c.name;
        QImage to = f.view->grab().toImage();
        bool blended = false;
        for (const QImage& mid : frames) {
            for (int y = 0; y < from.height() && !blended; y += 4) {
                for (int x = 0; x < from.width() && !blended; x += 4) {
                    int a = qRed(from.pixel(x, y));
                    int b = qRed(to.pixel(x, y));
                    int m = qRed(mid.pixel(x, y));
                    // Counts only where the two displays differ by more than 120 and the frame
                    // lies more than 25 from both. Between 20 and 200, a red value from 46 to 174
                    // passes. Both loops end at the first such point.
                    blended = std::abs(a - b) > 120 && m > std::min(a, b) + 25 && m < std::max(a, b) - 25;
                }
            }
        }
        EXPECT_TRUE(blended) << c.name << ": no frame between the two displays";
        if (!frames.empty()) {
            frames[frames.size() / 2].save(QString(SCREENS_DIR) + "/cross-fade-" + c.name + ".png");
        }
    }
}

TEST(TrainerVibeView, APromptAgainWhileThePromptShowsFadesNothing) {
    Fixture f;
    f.detector().currentState = VibeState::workout();
    f.view->show();
    QTest::qWait(500);
    // Waiting for generation does not leave the prompt, so the workout state after it finds the
    // prompt still up and has nothing to fade from.
    f.detector().currentState = VibeState::waitingForGeneration("Terminal", 0);
    f.detector().currentState = VibeState::workout();
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    EXPECT_FALSE(f.shows("crossFade"));
}

// Each row: the mode reached by the steps, then the callbacks the last step caused, in order.
TEST(TrainerVibeView, ModeTable) {
    // One fixture for all the steps: each starts from the mode and detector values the one before
    // left, so a step put in or taken out changes what follows.
    Fixture f;
    auto& d = f.detector();
    d.currentApp = std::string("Terminal");
    d.isInAITool = true;
    d.currentState = VibeState::inAIApp("Terminal");

    d.currentState = VibeState::workout();
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    EXPECT_EQ(f.marks(), Lines{"onEnterWorkout"});
    f.save("prompt");

    d.currentState = VibeState::waitingForGeneration("Terminal", 0);
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    d.currentState = VibeState::workout();
    // The view reports each arrival at the workout state, even though the prompt was already
    // showing.
    EXPECT_EQ(f.marks(), Lines{"onEnterWorkout"});

    // Closing only reports it. Leaving the prompt is up to the detector's next state.
    f.click("close");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    EXPECT_EQ(f.marks(), Lines{"onDismissSession"});

    d.currentState = VibeState::inAIApp("Terminal");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    EXPECT_EQ(f.marks(), Lines{"onExitWorkout"});

    d.currentState = VibeState::workout();
    // Throws away the marks of getting to the prompt, leaving those of the click.
    f.marks();
    f.click("notNow");  // resets the detector, whose change then finds the view in monitoring
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    // The detector goes back to the tool rather than to idle, because the application and the
    // in-tool flag set at the top still hold.
    EXPECT_EQ(d.currentState.get(), VibeState::inAIApp("Terminal"));
    EXPECT_EQ(f.marks(), Lines{"onExitWorkout"});

    d.currentState = VibeState::workout();
    f.marks();
    f.click("letsGo");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workout);
    // Entering was reported when the prompt came up, so accepting it adds no second report.
    EXPECT_TRUE(f.marks().empty());
    EXPECT_TRUE(d.isWorkoutRunning());
    // A workout once started runs to its end, whatever the detector does meanwhile.
    d.currentState = VibeState::idle();
    d.currentState = VibeState::waitingForGeneration("Terminal", 1);
    d.currentState = VibeState::workout();
    // An offer during a workout is passed over like the state changes before it.
    d.offerWorkout();
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workout);
    EXPECT_TRUE(f.marks().empty());
    f.click("back");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    EXPECT_EQ(f.marks(), Lines{"onExitWorkout"});
    EXPECT_FALSE(d.isWorkoutRunning());
    // Carries out deletions put off with deleteLater, so that the next steps cannot find a widget
    // of the closed workout by name.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The notification's Start Workout: the prompt over monitoring, also while the detector's state is
    // already the workout, and also after the user came back.
    d.offerWorkout();
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    EXPECT_EQ(f.marks(), Lines{"onEnterWorkout"});
    // Coming back to the tool closes an offered prompt as it does one raised by the detector.
    d.currentState = VibeState::inAIApp("Terminal");
    EXPECT_EQ(f.marks(), Lines{"onExitWorkout"});
    d.offerWorkout();
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workoutPrompt);
    EXPECT_EQ(f.marks(), Lines{"onEnterWorkout"});

    d.currentState = VibeState::idle();
    f.marks();
    // Straight from monitoring with no prompt between, so here the click itself reports the entry.
    f.click("workout");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::workout);
    EXPECT_EQ(f.marks(), Lines{"onEnterWorkout"});
    f.click("back");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    EXPECT_EQ(f.marks(), Lines{"onExitWorkout"});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Skipping in monitoring gives no mark and no change of mode; the single mark expected below
    // is from close.
    f.click("skip");
    f.click("close");
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    EXPECT_EQ(f.marks(), Lines{"onDismissSession"});
}

TEST(TrainerVibeView, WorkoutScreensAndCompletion) {
    Fixture f;
    f.view->show();
    f.click("workout");
    ASSERT_NE(f.view->workoutView(), nullptr);
    // Belongs to the workout view, so it must not be used once the workout has closed at the end
    // of the test.
    auto& model = f.view->workoutView()->viewModel();
    EXPECT_TRUE(f.shows("start"));
    EXPECT_TRUE(f.shows("shuffle"));
    EXPECT_FALSE(f.shows("skip") && f.button(f.view->workoutView(), "skip"));
    // The four category chips; the escaped dot keeps other names that begin with "chip" out of the
    // count.
    EXPECT_EQ(f.view->workoutView()->findChildren<QAbstractButton*>(QRegularExpression("^chip\\.")).size(),
              4);
    EXPECT_FALSE(f.shows("ring"));
    EXPECT_FALSE(f.shows("completion"));
    f.click("chip.Eye Care");
    EXPECT_EQ(model.currentExercise.get().category, ExerciseCategory::eyeCare);
    f.save("workout-ready");
    // Checked again in each phase, because START, the ring and the completion swap which parts are
    // visible.
    expectNoOverlap(f.view->workoutView(), "ready");

    f.click("start");
    EXPECT_TRUE(model.isActive.get());
    EXPECT_NE(f.button(f.view->workoutView(), "skip"), nullptr);
    EXPECT_EQ(f.button(f.view->workoutView(), "start"), nullptr);
    EXPECT_EQ(f.button(f.view->workoutView(), "shuffle"), nullptr);
    EXPECT_TRUE(f.shows("ring"));
    f.harness.loop.advance(Seconds(5));
    QTest::qWait(1100);  // lets the ring's one-second animation reach the new value for the picture
    f.save("workout-running");
    expectNoOverlap(f.view->workoutView(), "running");

    std::int64_t duration = model.currentExercise.get().duration;
    f.marks();
    // Five seconds have passed already, so this goes one second past the end: for an exercise of
    // 30 it adds 26 and makes 31.
    f.harness.loop.advance(Seconds(static_cast<double>(duration - 5) + 1));
    EXPECT_TRUE(model.isComplete.get());
    EXPECT_TRUE(f.shows("completion"));
    // Once the exercise is complete only the way back may be offered; any other visible button
    // fails here by name.
    for (auto* b : f.view->workoutView()->findChildren<QAbstractButton*>()) {
        EXPECT_TRUE(!b->isVisibleTo(f.view.get()) || b->objectName() == "back")
            << b->objectName().toStdString();
    }
    QTest::qWait(1100);
    f.save("workout-complete");
    expectNoOverlap(f.view->workoutView(), "complete");
    // Too tall for the card: the content overflows its margins evenly at the top and the bottom.
    QRect content;
    for (auto* part : f.view->workoutView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // An empty rectangle adds nothing to the union, so hidden parts do not count.
        content |= part->isVisibleTo(f.view.get()) ? part->geometry() : QRect();
    }
    // The card is 400 high with margins of 20, which leaves 360.
    EXPECT_GT(content.height(), 400 - 2 * 20);
    // The last row of the card is 399, so 399 less the content's bottom is the space below. A top
    // of 10 matches a bottom of 389; one pixel is allowed for an odd remainder.
    EXPECT_LE(std::abs(content.top() - (400 - 1 - content.bottom())), 1)
        << content.top() << " " << content.bottom();
    // The completion closes by itself, with no click, and reports the exit once.
    f.harness.loop.advance(Seconds(1.5));
    EXPECT_EQ(f.view->viewMode(), TrainerViewMode::monitoring);
    EXPECT_EQ(f.marks(), Lines{"onExitWorkout"});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An agent's call during a workout: in the band below the exercise, hiding none of the screen before the
// countdown or during it; over the top of the other screens, as before.
TEST(TrainerVibeView, AnAgentsCallInAWorkoutHidesNoneOfIt) {
    Fixture f;
    f.view->show();
    auto* notice = f.view->findChild<QWidget*>("agentNotice");
    ASSERT_NE(notice, nullptr);
    // Marks a workout as running while the monitoring screen is still up, so the notice can first
    // be measured in its place over the top.
    f.detector().setWorkoutRunning(true);
    f.detector().agentSessionsChanged(
        false, std::string("Claude Code in repbreak-website-redesign needs your approval"));
    ASSERT_TRUE(notice->isVisibleTo(f.view.get()));
    EXPECT_EQ(notice->y(), 52);
    // Taken before the workout opens, to compare with the lower notice in the band.
    const int tallOverTheTop = notice->height();
    f.click("workout");
    WorkoutView* workout = f.view->workoutView();
    ASSERT_NE(workout, nullptr);
    // Compares positions without mapping them, which holds as long as the workout view and the
    // notice's parent begin at the same corner.
    auto hidesNothing = [&](const char* state) {
        for (auto* part : workout->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisibleTo(workout)) {
                EXPECT_FALSE(notice->geometry().intersects(part->geometry()))
                    << state << ": the notice covers " << part->objectName().toStdString();
            }
        }
    };
    EXPECT_TRUE(notice->isVisibleTo(f.view.get()));
    EXPECT_LT(notice->height(), tallOverTheTop);
    hidesNothing("ready");
    f.save("workout-agent-notice-ready");
    f.click("start");
    QTest::qWait(100);
    // Asked again after START, because the countdown brings other parts onto the screen.
    hidesNothing("running");
    f.save("workout-agent-notice-running");
}

// Marks each report in the console, among the detector's state changes.
class MarkingJournal final : public WorkoutJournal {
  public:
    explicit MarkingJournal(RecordingConsole& console) : console(console) {}
    // The names begin with "on", as the filter in the test below expects, and carry the exercise
    // so that a report about the wrong one is seen.
    void exerciseCompleted(const Exercise& e) override { console.mark("onCompleted(" + e.name + ")"); }
    void exerciseSkipped(const Exercise& e) override { console.mark("onSkipped(" + e.name + ")"); }
    void promptAccepted() override { console.mark("onAccepted"); }
    void promptDeclined() override { console.mark("onDeclined"); }
    // Shared with the listener on the detector's state, so one list shows which of the two came
    // first. It must outlive the journal.
    RecordingConsole& console;
};

TEST(TrainerVibeView, ReportsThePromptsAnswersAndTheWorkoutsEnds) {
    DetectorHarness harness;
    SystemRandomSource random;
    ExerciseCatalogue catalogue{random};
    Symbols symbols{harness.console};
    MarkingJournal journal(harness.console);
    // The callbacks are left out: the view has to work without them, and the marks can then come
    // only from the journal and the state listener.
    TrainerVibeView view({harness.loop, harness.console, catalogue, symbols, &journal}, harness.detector,
                         nullptr, nullptr, nullptr, nullptr);
    auto& d = *harness.detector;
    // Kept in a variable so that the listener stays subscribed through the steps below.
    Subscription states = d.currentState.subscribe([&](const VibeState& state) {
        harness.console.mark(std::string("onState(") +
                             (state.is<VibeState::Workout>() ? "workout" : "other") + ")");
    });
    auto click = [&](const char* name) {
        for (auto* candidate : view.findChildren<QAbstractButton*>(name)) {
            if (candidate->isVisibleTo(&view)) {
                QTest::mouseClick(candidate, Qt::LeftButton);
                return;
            }
        }
        // Reports a missing button as a failure without ending the test.
        ADD_FAILURE() << name;
    };
    auto marks = [&] {
        Lines out;
        for (auto& entry : harness.console.take()) {
            if (entry.rfind("on", 0) == 0) {
                out.push_back(entry);
            }
        }
        return out;
    };
    d.currentState = VibeState::workout();
    marks();
    click("notNow");  // the answer comes before the reset it causes
    // The order is the point: a journal told after the reset would find the detector already out
    // of the workout.
    EXPECT_EQ(marks(), (Lines{"onDeclined", "onState(other)"}));

    d.currentState = VibeState::workout();
    marks();
    click("letsGo");
    std::string name = view.workoutView()->viewModel().currentExercise.get().name;
    view.workoutView()->viewModel().skipExercise();  // not offered before START, and not a skip then
    // Read again in case the call before changed the exercise, and before the real skip, which
    // moves on to another.
    name = view.workoutView()->viewModel().currentExercise.get().name;
    click("start");
    click("skip");
    // The skip tried before START is missing from this list, and so must it be.
    EXPECT_EQ(marks(), (Lines{"onAccepted", "onSkipped(" + name + ")"}));

    // A skip leads back to the ready screen, so the next exercise needs a START of its own.
    click("start");
    const Exercise& exercise = view.workoutView()->viewModel().currentExercise.get();
    harness.loop.advance(Seconds(static_cast<double>(exercise.duration) + 1));
    EXPECT_EQ(marks(), (Lines{"onCompleted(" + exercise.name + ")"}));
    // Long enough for the completed workout to close, after which its widgets are cleared away.
    harness.loop.advance(Seconds(1.5));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TrainerVibeView, RingStartsFullAfterSkipAndStart) {
    Fixture f;
    f.view->show();
    f.click("workout");
    WorkoutView* workout = f.view->workoutView();
    f.click("start");
    EXPECT_DOUBLE_EQ(workout->ringFraction(), 1.0);
    f.harness.loop.advance(Seconds(5));
    QTest::qWait(1100);
    EXPECT_LT(workout->ringFraction(), 1.0);
    f.click("skip");
    f.click("start");
    // Asked at once after START: a ring still moving from the last exercise's value would be below
    // 1 here.
    EXPECT_DOUBLE_EQ(workout->ringFraction(), 1.0);
    QTest::qWait(300);
    // Real time has passed but the loop's has not, so the ring must still be full; an animation
    // begun late would show here.
    EXPECT_DOUBLE_EQ(workout->ringFraction(), 1.0);
}

// The glow is worked out with the orb's frames: only their one timer wakes the panel while it waits.
TEST(TrainerVibeView, TheGlowFollowsTheWaitWithTheOrbsFramesAlone) {
    Fixture f;
    f.view->show();
    // Counts running timers in the view and everything below it, wherever they belong.
    auto activeTimers = [&] {
        int active = 0;
        for (auto* timer : f.view->findChildren<QTimer*>()) {
            active += timer->isActive() ? 1 : 0;
        }
        return active;
    };
    QTest::qWait(100);  // past the first showing's cross-fade
    // The glow at rest, the same value it returns to when the waiting ends.
    EXPECT_DOUBLE_EQ(f.view->glowIntensity(), 0.3);
    EXPECT_EQ(activeTimers(), 1);

    auto& d = f.detector();
    d.currentApp = std::string("Terminal");
    d.isInAITool = true;
    d.isWaitingForGeneration = true;
    double before = f.view->glowIntensity();
    EXPECT_GE(before, 0.4);
    EXPECT_LE(before, 1.0);
    // The glow follows the loop's time, so half a second here moves it without any real waiting.
    f.harness.loop.advance(Seconds(0.5));
    EXPECT_NE(f.view->glowIntensity(), before) << "the glow stood still while the agent worked";
    // Still one: the glow's changing must not have started a timer of its own.
    EXPECT_EQ(activeTimers(), 1);

    d.isWaitingForGeneration = false;
    EXPECT_DOUBLE_EQ(f.view->glowIntensity(), 0.3);
    f.view->hide();
    // A hidden panel has nothing to draw, so no timer may go on waking it.
    EXPECT_EQ(activeTimers(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application is created, which picks its platform then. It replaces a
    // value set outside, so the tests open no windows on a desktop.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
