// The real detector on the real desktop layer: Qt main loop, X11 workspace and XInput2 monitors against
// a private X server. Only the CPU service is played, holding Claude busy at 50 %.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "base/Lazy.h"
#include "platform/linux/frontapp/x11/X11Workspace.h"
#include "platform/linux/input/xinput2/X11InputMonitors.h"
#include "platform/linux/mainloop/QtMainLoop.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XvfbServer.h"

namespace {

// The piece is a string and not a char because a box-drawing character takes three bytes in UTF-8.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Local times differ from run to run; the box's clock reading is compared by its shape.
std::string withClockMasked(std::string entry) {
    const std::string label = "Time: ";
    auto at = entry.find(label);
    // Eight characters must follow the label, or there is no whole clock to mask and the entry is
    // returned as it came.
    if (at == std::string::npos || entry.size() < at + label.size() + 8) {
        return entry;
    }
    std::string clock = entry.substr(at + label.size(), 8);
    for (std::size_t i = 0; i < clock.size(); ++i) {
        // In "14:05:09" the colons stand at 2 and 5 and the other six places are digits. A reading
        // of another shape, such as "14-05-09", is left unmasked, so the comparison with the
        // expected box fails.
        bool colon = i == 2 || i == 5;
        if (colon ? clock[i] != ':' : (clock[i] < '0' || clock[i] > '9')) {
            return entry;
        }
    }
    return entry.replace(at + label.size(), 8, "HH:mm:ss");
}

// The frame that the detector logs on entering and leaving, with the clock already masked so that
// it equals what withClockMasked makes of a real entry. The caller's line brings its own "│ " at
// the left.
std::string box(const std::string& line) {
    return "┌" + repeated("─", 41) + "\n" + line + "\n│ Time: HH:mm:ss\n└" + repeated("─", 41);
}

// Holds a private X server, a desktop that plays window manager and keyboard on it, and the
// detector that watches it. A test sets up windows, calls start, waits with seen or inTool for
// what the real event loop brings, and at the end compares log with the boxes or lines it expects.
class DetectorOnX11 : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        ASSERT_TRUE(desktop.isConnected());
        ASSERT_TRUE(input.isAvailable());
        // The played load of 50 % lies well above the 5.0% that the detector's log names as its
        // threshold, so Claude counts as working throughout and only windows and keys change the
        // state.
        connector.answer = [] { return std::optional<double>(50.0); };
    }

    //! The detector on this workspace, its callbacks marked in the console, monitoring.
    void start(std::unique_ptr<X11Workspace> front) {
        // The workspace is stored before the detector is made, because the detector is created
        // from the object that this member owns.
        workspace = std::move(front);
        detector = VibeDetector::create({loop, console, *workspace, input, processMonitor});
        // The callbacks write their marks into the same console as the detector's messages. One
        // list then shows the order of both, and seen can wait for a mark.
        detector->onWaitingStarted = [this](const std::string& app) {
            console.mark("onWaitingStarted(" + app + ")");
        };
        detector->onWaitingStopped = [this] { console.mark("onWaitingStopped"); };
        detector->onAppExited = [this] { console.mark("onAppExited"); };
        detector->startMonitoring(0.5);
    }
    // Makes a workspace that looks up names in the test's own entry folder and in the given
    // locale, whatever is installed on the machine. The tests write their entry files before they
    // call it.
    std::unique_ptr<X11Workspace> workspaceOf(const char* locale) {
        return std::make_unique<X11Workspace>(
            server.display(),
            DesktopEntryIndex({data.path / "applications"}, MessagesLocale::parse(locale), console));
    }
    // Searches the whole log from its start, so a mark left by an earlier round satisfies it at
    // once. Where a state comes up more than once, as in the rounds of entering and leaving, the
    // tests wait with inTool instead.
    bool seen(const std::string& marker) {
        return runEventsUntil(
            [&] {
                // One copy is searched, so that both iterators belong to the same list.
                auto entries = console.entries();
                return std::find(entries.begin(), entries.end(), marker) != entries.end();
            },
            std::chrono::seconds(20));
    }
    // Waits until the name and the flag both match. An empty name means that no application is in
    // front.
    bool inTool(const std::optional<std::string>& app, bool inAITool) {
        return runEventsUntil(
            [&] { return detector->currentApp.get() == app && detector->isInAITool.get() == inAITool; },
            std::chrono::seconds(20));
    }
    //! The entries so far without the per-sample lines, with the clock readings masked.
    std::vector<std::string> log(bool boxesOnly = false) const {
        // The number of CPU samples depends on how long the run takes, so their lines are left
        // out. With boxesOnly, only entries that begin with the frame's upper left corner remain,
        // which leaves the entering and leaving boxes.
        std::vector<std::string> out;
        for (const auto& entry : console.entries()) {
            if (entry.rfind("🔍 [CPU]", 0) != 0 && (!boxesOnly || entry.rfind("┌", 0) == 0)) {
                out.push_back(withClockMasked(entry));
            }
        }
        return out;
    }

    // The order of the members is part of the setup: the desktop and the input monitors are built
    // from the server's display, so the server comes first. Destruction runs the other way, and
    // the detector and its workspace go before the loop, the console and the X connections.
    XvfbServer server;
    TestDesktop desktop{server.display()};
    TempDir data;
    QtMainLoop loop;
    RecordingConsole console;
    X11InputMonitors input{server.display()};
    FakeServiceConnector connector;
    std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor = std::make_shared<
        Lazy<ProcessMonitorClient>>([this] {
        return ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
    });
    std::unique_ptr<X11Workspace> workspace;
    std::shared_ptr<VibeDetector> detector;
};

}  // namespace

// One whole round in real time: the terminal in front, a wait that begins, a key that ends it, and
// another window that leaves the tool.
TEST_F(DetectorOnX11, EntersWaitsStopsOnRealKeysAndLeavesWithTheActiveWindow) {
    data.write("applications/org.gnome.Terminal.desktop",
               "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=Gnome-terminal\n");
    auto terminal = desktop.createWindow("gnome-terminal-server", "Gnome-terminal");
    auto browser = desktop.createWindow("Navigator", "firefox");
    // The terminal is active before monitoring starts, so entering it needs no change of window.
    desktop.setActiveWindow(terminal);
    start(workspaceOf("C"));

    // The wait begins only after the user has been idle for the threshold of 3.0 s, which passes
    // in real time here. The limit of 20 seconds in seen leaves room for it.
    ASSERT_TRUE(seen("onWaitingStarted(Terminal)"));
    desktop.sendKey(true);
    desktop.sendKey(false);
    ASSERT_TRUE(seen("onWaitingStopped"));
    // Firefox has no desktop entry in the test's folder, so its class "firefox" is the name that
    // the leaving box shows.
    desktop.setActiveWindow(browser);
    ASSERT_TRUE(seen("onAppExited"));
    detector->stopMonitoring();

    const std::string rule = repeated("═", 39);
    // The whole log in order. It opens with a stop because startMonitoring logs one before its
    // start. The leaving box names firefox, the application that came to the front, and not the
    // terminal that was left. onWaitingStopped appears once, since the key had already ended the
    // wait when the window changed.
    const std::vector<std::string> expected{
        "\u23F9 [VibeDetector] Stopped monitoring",
        "🔍 [VibeDetector] Started monitoring for AI generation waiting",
        "📱 [VibeDetector] AI apps: " + detector->targetApps.joined(),
        "💻 [VibeDetector] IDE apps (with Claude CLI): " + detector->ideApps.joined(),
        "\U0001F5A5\uFE0F [VibeDetector] Terminal apps (with Claude CLI): " + detector->terminalApps.joined(),
        "\u23F1 [VibeDetector] Idle threshold: 3.0s, Grace period: 1.5s",
        "📊 [VibeDetector] CPU detection: >5.0% for 2.0s",
        "📈 [VibeDetector] Claude CPU spike started",
        "🔍 [VibeDetector] Claude ACTIVELY WORKING (CPU: 50.0%)",
        box("│ 📱 ENTERED: Terminal (Claude active)"),
        "\u23F3 " + rule +
            "\n│ WAITING STATE DETECTED\n│ App: Terminal\n│ User idle for 3.0s (grace: 1.5s)\n│ Starting "
            "generation wait timer...\n" +
            rule,
        "onWaitingStarted(Terminal)",
        "\u2328\uFE0F [VibeDetector] User typing detected - stopping wait timer",
        "onWaitingStopped",
        "onAppExited",
        box("│ 📱 EXITED: firefox"),
        "\u23F9 [VibeDetector] Stopped monitoring",
    };
    EXPECT_EQ(log(), expected);
}

// Goes through three ways in which no window is active: the property names a destroyed window,
// holds 0, or is missing. Each must end the stay in the tool.
TEST_F(DetectorOnX11, NoActiveWindowLeavesTheTool) {
    data.write("applications/org.gnome.Terminal.desktop",
               "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=Gnome-terminal\n");
    auto terminal = desktop.createWindow("gnome-terminal-server", "Gnome-terminal");
    desktop.setActiveWindow(terminal);
    start(workspaceOf("C"));
    ASSERT_TRUE(inTool("Terminal", true));
    // The last window closes; like openbox, the window manager leaves the property naming it.
    desktop.destroyWindow(terminal);
    ASSERT_TRUE(inTool(std::nullopt, false));
    // The other ways of saying that no window is active: 0, and no property at all.
    for (bool removed : {false, true}) {
        // A new terminal window brings the detector back into the tool first, so that the next way
        // out is a change that it has to notice.
        desktop.setActiveWindow(desktop.createWindow("gnome-terminal-server", "Gnome-terminal"));
        ASSERT_TRUE(inTool("Terminal", true));
        removed ? desktop.clearActiveWindow() : desktop.setActiveWindow(XCB_NONE);
        ASSERT_TRUE(inTool(std::nullopt, false));
    }
    // Counts the CPU lines that log leaves out; a count that stands still shows that sampling has
    // stopped.
    auto samples = [this] {
        auto entries = console.entries();
        return std::count_if(entries.begin(), entries.end(),
                             [](const std::string& entry) { return entry.starts_with("🔍 [CPU]"); });
    };
    runEventsFor(std::chrono::milliseconds(500));  // a reply already on its way still arrives
    auto samplesBefore = samples();
    runEventsFor(std::chrono::milliseconds(4000));  // long enough for a wait, were it still in the tool
    EXPECT_EQ(samples(), samplesBefore);            // no sample while nobody is in front
    detector->stopMonitoring();
    EXPECT_EQ(detector->currentState.get(), VibeState::idle());
    const std::string entered = box("│ 📱 ENTERED: Terminal (Claude active)");
    const std::string exited = box("│ 📱 EXITED: Terminal");
    // The three rounds are the closed window, the 0 and the removed property. With nothing in
    // front there is no new name to show, so the leaving box names Terminal, unlike the one in the
    // test above that names firefox.
    EXPECT_EQ(log(true), (std::vector<std::string>{entered, exited, entered, exited, entered, exited}));
    auto entries = console.entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "onAppExited"), 3);
}

// Runs the workspace as the environment sets it up, in Russian, over five terminals. Each must be
// shown by its localized name and still be recognised as a terminal, although a name such as
// "Консоль" differs from the untranslated one.
TEST_F(DetectorOnX11, LinuxTerminalsEnterByTheirDesktopEntriesAlsoInRussian) {
    // As Debian 12 installs them, abridged to the keys that name an application.
    data.write("system/applications/debian-xterm.desktop",
               "[Desktop Entry]\nName=XTerm\nGenericName=Terminal\nExec=xterm\nTerminal=false\n"
               "Type=Application\nIcon=mini.xterm\nStartupWMClass=XTerm\n");
    data.write("system/applications/org.kde.konsole.desktop",
               "[Desktop Entry]\nType=Application\nExec=konsole\nIcon=utilities-terminal\n"
               "StartupWMClass=konsole\nName=Konsole\nName[ru]=Konsole\nGenericName=Terminal\n"
               "GenericName[ru]=\u042D\u043C\u0443\u043B\u044F\u0442\u043E\u0440 "
               "\u0442\u0435\u0440\u043C\u0438\u043D\u0430\u043B\u0430\n"
               "[Desktop Action NewWindow]\nName=Open a New "
               "Window\nName[ru]=\u041E\u0442\u043A\u0440\u044B\u0442\u044C\n"
               "Exec=konsole\n");
    data.write("system/applications/xfce4-terminal.desktop",
               "[Desktop Entry]\nName=Xfce "
               "Terminal\nName[ru]=\u0422\u0435\u0440\u043C\u0438\u043D\u0430\u043B Xfce\n"
               "GenericName=Terminal Emulator\nExec=xfce4-terminal\nIcon=org.xfce.terminal\nTerminal=false\n"
               "Type=Application\nCategories=GTK;System;TerminalEmulator;\nStartupNotify=true\n");
    data.write("system/applications/org.gnome.Console.desktop",
               "[Desktop Entry]\nName[ru]=\u041A\u043E\u043D\u0441\u043E\u043B\u044C\nName=Console\n"
               "Comment=A simple user-friendly terminal emulator for the GNOME desktop\nExec=kgx\n"
               "Icon=org.gnome.Console\nTerminal=false\nType=Application\nStartupNotify=true\n"
               "DBusActivatable=true\n");
    data.write("system/applications/org.gnome.Terminal.desktop",
               "[Desktop Entry]\nName[ru]=\u0422\u0435\u0440\u043C\u0438\u043D\u0430\u043B\nName=Terminal\n"
               "Exec=gnome-terminal --window\nIcon=org.gnome.Terminal\nType=Application\n"
               "StartupNotify=true\nStartupWMClass=Gnome-terminal\nDBusActivatable=true\n");
    setenv("DISPLAY", server.display().c_str(), 1);
    // The test writes nothing under "home", so only the entries under "system" are found and those
    // of the user who runs the test stay out of it.
    setenv("XDG_DATA_HOME", (data.path / "home").c_str(), 1);
    setenv("XDG_DATA_DIRS", (data.path / "system").c_str(), 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they must be gone for LANG to choose
    // Russian.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "ru_RU.UTF-8", 1);
    // A window as its terminal opens it, and the name it must get. An empty applicationId means
    // that the GTK property is not set at all.
    struct Window {
        const char* instance;
        const char* wmClass;
        const char* applicationId;
        std::string shown;
    };
    // The windows reach their entries in different ways. XTerm matches StartupWMClass, as its file
    // is called debian-xterm. Xfce's entry has no such key, and its file name equals the instance,
    // while the class differs by a capital letter. "Kgx" matches neither a file name nor a
    // StartupWMClass, so its application id has to lead to the entry. Konsole's entry also has a
    // Name in an action group, which must not replace the application's.
    const Window windows[] = {
        {"xterm", "XTerm", "", "XTerm"},
        {"konsole", "konsole", "", "Konsole"},
        {"xfce4-terminal", "Xfce4-terminal", "", "\u0422\u0435\u0440\u043C\u0438\u043D\u0430\u043B Xfce"},
        {"kgx", "Kgx", "org.gnome.Console", "\u041A\u043E\u043D\u0441\u043E\u043B\u044C"},
        {"gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal",
         "\u0422\u0435\u0440\u043C\u0438\u043D\u0430\u043B"},
    };
    auto browser = desktop.createWindow("Navigator", "firefox");
    desktop.setActiveWindow(browser);
    start(X11Workspace::fromEnvironment(console));
    std::vector<std::string> expected;
    for (const auto& w : windows) {
        auto window = desktop.createWindow(w.instance, w.wmClass);
        if (*w.applicationId != '\0') {
            // The id is set before the window becomes active, so it is there when the detector
            // first reads the window.
            desktop.setTextProperty(window, "_GTK_APPLICATION_ID", w.applicationId);
        }
        desktop.setActiveWindow(window);
        ASSERT_TRUE(inTool(w.shown, true)) << w.shown;
        // Going back to the browser between two terminals makes each one a separate entering and
        // leaving, so the log gets one pair of boxes for each window.
        desktop.setActiveWindow(browser);
        ASSERT_TRUE(inTool("firefox", false)) << w.shown;
        expected.push_back(box("│ 📱 ENTERED: " + w.shown + " (Claude active)"));
        expected.push_back(box("│ 📱 EXITED: firefox"));
    }
    detector->stopMonitoring();
    EXPECT_EQ(log(true), expected);
}
