/*
 * Puts a detector together from fake platform parts in a virtual-time loop and builds the exact
 * texts it is expected to print. The fakes come up first, then the constructor creates the
 * detector on them and turns its callbacks into console marks, so a test reads log lines and
 * callbacks from one place. A test sets `load`, drives the loop and compares what the console
 * hands over with the strings built in DetectorText. Those builders repeat the detector's wording,
 * thresholds and app lists, so a change there has to be made here too.
 */
#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "base/Lazy.h"
#include "platform/testing/FakeInputMonitors.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"

// A detector on fakes in virtual time. The service answers every CPU request at once with `load`
// (none: requests stay pending until the test answers them); callbacks are marked in the console.
struct DetectorHarness {
    static constexpr const char* serviceName = "dev.repbreak.RepBreak.LoadScout";

    DetectorHarness() {
        // Logged times are checked as UTC wall-clock times of the virtual clock.
        setenv("TZ", "UTC", 1);
        // setenv only changes the variable; tzset makes the C library read it again, so local
        // times come out as UTC from here on.
        tzset();
        // Reads `load` at each request rather than once, so a value set in the middle of a test
        // counts from the next request.
        connector.answer = [this] { return load; };
        detector = VibeDetector::create({loop, console, workspace, input, processMonitor});
        detector->onWaitingStarted = [this](const std::string& app) {
            console.mark("onWaitingStarted(" + app + ")");
        };
        detector->onWaitingStopped = [this] { console.mark("onWaitingStopped"); };
        detector->onWorkoutTriggered = [this] { console.mark("onWorkoutTriggered"); };
        detector->onAppExited = [this] { console.mark("onAppExited"); };
    }

    //! Entries of the console since the last call, leaving out the per-sample "[CPU]" lines.
    std::vector<std::string> takeWithoutSamples() {
        std::vector<std::string> out;
        for (auto& entry : console.take()) {
            // With position 0, rfind can match only at the start and gives npos otherwise, so this
            // is a prefix test: an entry that has "[CPU]" further in is kept.
            if (entry.rfind("🔍 [CPU]", 0) != 0) {
                out.push_back(entry);
            }
        }
        return out;
    }

    // Declaration order matters: the fakes are built before the client factory and the detector
    // that use them, and are destroyed after them.
    VirtualMainLoop loop;
    RecordingConsole console;
    FakeWorkspace workspace;
    FakeInputMonitors input;
    FakeServiceConnector connector;
    std::optional<double> load;
    // The client is created by the lambda, not here. The lambda captures `this`, so the harness
    // must stay where it is while the detector can still ask for the client.
    std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor =
        std::make_shared<Lazy<ProcessMonitorClient>>([this] {
            return ProcessMonitorClient::create({loop, console, connector}, serviceName);
        });
    // Null until the constructor body assigns it, after the time zone is set; being last, it is
    // released first.
    std::shared_ptr<VibeDetector> detector;
};

// The texts the detector prints, as the tests expect them.
namespace DetectorText {
//! The parts one after another: the expected entries of several steps.
inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

inline const std::string stopped = "\u23F9 [VibeDetector] Stopped monitoring";

inline std::vector<std::string> startBlock() {
    // Six entries in the order they are printed. Neighbouring literals without a comma join into
    // one entry, so a comma lost or added in the app lists changes the number of entries.
    return {
        "🔍 [VibeDetector] Started monitoring for AI generation waiting",
        "📱 [VibeDetector] AI apps: Claude, ChatGPT",
        "💻 [VibeDetector] IDE apps (with Claude CLI): Code, Visual Studio Code, VSCodium, Cursor, IntelliJ "
        "IDEA, WebStorm, PhpStorm, PyCharm, RubyMine, GoLand, Rider, CLion, DataGrip, Android Studio, Fleet, "
        "Zed, Nova, Antigravity, IntelliJ IDEA Community Edition, IntelliJ IDEA Ultimate Edition, IntelliJ "
        "IDEA Community, IntelliJ IDEA Ultimate, PyCharm Community Edition, PyCharm Professional Edition, "
        "PyCharm Community, PyCharm Professional, Kate, GNOME Builder, Builder, Emacs, Neovim, GVim",
        "\U0001F5A5\uFE0F [VibeDetector] Terminal apps (with Claude CLI): Terminal, iTerm2, Ghostty, Warp, "
        "Alacritty, kitty, Hyper, WezTerm, Rio, Tabby, XTerm, UXTerm, Konsole, Console, Xfce Terminal, "
        "Tilix, "
        "Terminator, MATE Terminal, LXTerminal, QTerminal, foot, Ptyxis, Black Box, Terminology, Guake, "
        "Guake Terminal, Yakuake, Contour",
        "\u23F1 [VibeDetector] Idle threshold: 3.0s, Grace period: 1.5s",
        "📊 [VibeDetector] CPU detection: >5.0% for 2.0s",
    };
}

// One console entry with line breaks inside, not four entries; there is no break after the last
// rule.
inline std::string transition(const std::string& symbol, const std::string& what, const std::string& app,
                              const std::string& time) {
    std::string rule;
    for (int i = 0; i < 41; ++i) {
        // The rule character takes several bytes in UTF-8, so the string is built by appending,
        // not with the count-and-char constructor.
        rule += "─";
    }
    return "┌" + rule + "\n│ " + symbol + " " + what + ": " + app + "\n│ Time: " + time + "\n└" + rule;
}

inline std::string waitingBox(const std::string& app) {
    std::string rule;
    for (int i = 0; i < 39; ++i) {
        rule += "═";
    }
    // The 3.0s and 1.5s are fixed text and have to agree with the idle threshold and grace period
    // in startBlock().
    return "\u23F3 " + rule + "\n│ WAITING STATE DETECTED\n│ App: " + app +
           "\n│ User idle for 3.0s (grace: 1.5s)\n│ Starting generation wait timer...\n" + rule;
}

inline std::string workoutBox(int seconds) {
    std::string rule;
    for (int i = 0; i < 39; ++i) {
        rule += "═";
    }
    // Unlike the waiting box, this entry begins and ends with a line break and closes with a
    // corner: workoutBox(30) has "Waited 30 seconds" between its rules.
    return "\n\U0001F3CB\uFE0F " + rule + "\n║     WORKOUT TRIGGERED!\n║     Waited " +
           std::to_string(seconds) + " seconds\n╚" + rule + "\n";
}
}  // namespace DetectorText
