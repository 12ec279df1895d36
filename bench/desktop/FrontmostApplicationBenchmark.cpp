// One frontmost-application lookup against a private X server with 200 installed desktop entries, in a
// steady desktop (argument 0: the workspace asks the server nothing) and right after the active window
// changed (argument 1: two round trips to the server and a lookup in the entry index).
#include <benchmark/benchmark.h>
#include <string>

#include "platform/linux/frontapp/x11/X11Workspace.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XvfbServer.h"

static void BM_FrontmostApplicationName(benchmark::State& state) {
    XvfbServer server;
    if (server.display().empty()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    TempDir data;
    for (int i = 0; i < 200; ++i) {
        std::string id = "org.example.App" + std::to_string(i);
        data.write("applications/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=App " +
                                                          std::to_string(i) + "\nName[de]=Anwendung " +
                                                          std::to_string(i) + "\nStartupWMClass=App" +
                                                          std::to_string(i) + "\nExec=app\n");
    }
    TestDesktop desktop(server.display());
    auto window = desktop.createWindow("app150", "App150");
    auto other = desktop.createWindow("app151", "App151");
    desktop.setActiveWindow(window);
    RecordingConsole console;
    X11Workspace workspace(
        server.display(),
        DesktopEntryIndex({data.path / "applications"}, MessagesLocale::parse("de_DE.UTF-8"), console));
    if (workspace.frontmostApplicationName() != "Anwendung 150") {
        state.SkipWithError("the lookup gave the wrong name");
        return;
    }
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            desktop.setActiveWindow(other);
            desktop.setActiveWindow(window);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(workspace.frontmostApplicationName());
    }
}
// Each repetition is one lookup; the median of the 1,000 is the figure that counts.
BENCHMARK(BM_FrontmostApplicationName)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(1000)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
