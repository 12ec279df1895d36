#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "base/Lazy.h"
#include "platform/linux/console/CondensedConsole.h"
#include "platform/testing/FakeInputMonitors.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"

namespace {

using Lines = std::vector<std::string>;

std::string sample(const std::string& cpu, const std::string& sustained, const std::string& app,
                   bool active) {
    return "🔍 [CPU] " + cpu + "% | threshold: 5.0% | sustained: " + sustained + "s/2.0s | app: " + app +
           " | supported: true | active: " + (active ? "true" : "false");
}

struct Condensed {
    VirtualMainLoop loop;
    RecordingConsole journal;
    std::unique_ptr<CondensedConsole> console = std::make_unique<CondensedConsole>(journal, loop);

    MonotonicInstant start = loop.monotonicNow();

    //! Prints the text so many seconds after the start.
    void printAt(double seconds, const std::string& text) {
        loop.advance(Seconds(seconds) - (loop.monotonicNow() - start));
        console->print(text);
    }
};

TEST(CondensedConsole, ARepeatWithinAMinuteIsHeldAndCountedWhenTheMinuteEnds) {
    Condensed c;
    const std::string stopped = "⌨️ [VibeDetector] User typing detected - stopping wait timer";
    c.printAt(0, stopped);
    c.printAt(5, "📈 [VibeDetector] Claude CPU spike started");
    c.printAt(10, stopped);
    c.printAt(59, stopped);
    EXPECT_EQ(c.journal.take(), (Lines{stopped, "📈 [VibeDetector] Claude CPU spike started"}));
    c.loop.advance(Seconds(1));
    EXPECT_EQ(c.journal.take(), (Lines{stopped + " (2 more times in the last minute)"}));
    // The count was a showing: the next minute holds the next repeat, and shows it once more.
    c.printAt(90, stopped);
    c.loop.advance(Seconds(29.9));
    EXPECT_TRUE(c.journal.take().empty());
    c.loop.advance(Seconds(0.1));
    EXPECT_EQ(c.journal.take(), (Lines{stopped + " (1 more time in the last minute)"}));
    // A minute with no repeat ends the run: the text shows plainly again.
    c.loop.advance(Seconds(60));
    EXPECT_TRUE(c.journal.take().empty());
    c.printAt(185, stopped);
    c.printAt(186, stopped);
    EXPECT_EQ(c.journal.take(), (Lines{stopped}));
    // Counts still held at exit are not lost.
    c.console.reset();
    EXPECT_EQ(c.journal.take(), (Lines{stopped + " (1 more time in the last minute)"}));
    c.loop.advance(Seconds(120));
    EXPECT_TRUE(c.journal.take().empty());
}

TEST(CondensedConsole, ASampleShowsOnlyWhenItsVerdictChanges) {
    Condensed c;
    const Lines printed = {
        sample("  0.0", "0.0", "Terminal", false),  // first
        sample("  0.3", "0.0", "Terminal", false),  // same verdict
        sample(" 12.0", "0.0", "Terminal", false),  // above the threshold now
        sample(" 14.5", "1.1", "Terminal", false),  // same
        sample(" 15.1", "2.2", "Terminal", true),   // active
        sample(" 99.9", "30.0", "Terminal", true),  // same
        sample("  5.0", "31.1", "Terminal", true),  // at the threshold counts as above
        sample(" 40.0", "32.2", "Firefox", true),   // another application
        sample("  4.9", "0.0", "Firefox", true),    // below
        sample("  0.0", "0.0", "Firefox", false),   // idle
        sample("  0.0", "0.0", "Firefox", false),   // same text: no count either
    };
    for (std::size_t i = 0; i < printed.size(); ++i) {
        c.printAt(1.1 * static_cast<double>(i), printed[i]);
    }
    c.loop.advance(Seconds(120));
    EXPECT_EQ(c.journal.take(),
              (Lines{printed[0], printed[2], printed[4], printed[7], printed[8], printed[9]}));
}

TEST(CondensedConsole, AnythingElsePassesAsItIs) {
    Condensed c;
    const Lines printed = {
        "🔍 [CPU] malformed",
        "┌───\n│ 📱 ENTERED: Terminal (Claude active)\n│ Time: 14:05:11\n└───",
        "┌───\n│ 📱 ENTERED: Terminal (Claude active)\n│ Time: 14:05:12\n└───",
        "",
    };
    for (const std::string& text : printed) {
        c.console->print(text);
    }
    EXPECT_EQ(c.journal.take(), printed);
}

// A user typing in the terminal all hour while Claude works, in bursts of keys with pauses shorter than
// the idle threshold; the detector prints through the condensed console or straight into the journal.
struct TypingHour {
    explicit TypingHour(bool condensing) : console(condensing ? static_cast<Console&>(condensed) : journal) {}

    VirtualMainLoop loop;
    RecordingConsole journal;
    CondensedConsole condensed{journal, loop};
    Console& console;
    FakeWorkspace workspace;
    FakeInputMonitors input;
    FakeServiceConnector connector;
    std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor = std::make_shared<
        Lazy<ProcessMonitorClient>>([this] {
        return ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
    });
    std::shared_ptr<VibeDetector> detector;

    std::size_t linesInAnHour() {
        workspace.frontmost = "Terminal";
        // Claude's load while it works: never the same twice, well above the threshold.
        int request = 0;
        connector.answer = [&request] { return std::optional<double>(20 + (request++ * 37) % 60); };
        detector = VibeDetector::create({loop, console, workspace, input, processMonitor});
        detector->startMonitoring(0.5);
        loop.advance(Seconds(60));  // the start-up lines and the first verdict
        journal.clear();
        MonotonicInstant end = loop.monotonicNow() + std::chrono::hours(1);
        for (int step = 0; loop.monotonicNow() < end; ++step) {
            input.sendKey();
            input.sendKey(EventMask::keyUp);
            // 0.15 to 2.5 s between keys.
            loop.advance(Seconds(0.15 + 0.05 * ((step * 7919) % 48)));
        }
        return journal.entries().size();
    }
};

TEST(CondensedConsole, AnHourOfTypingWhileClaudeWorksFitsInSixtyLines) {
    // As a terminal shows it: a sample every poll, some 40 lines a minute.
    EXPECT_GT(TypingHour(false).linesInAnHour(), 2000u);
    TypingHour condensed(true);
    EXPECT_LE(condensed.linesInAnHour(), 60u) << ::testing::PrintToString(condensed.journal.entries());
}

}  // namespace
