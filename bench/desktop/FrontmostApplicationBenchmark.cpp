// One frontmost-application lookup against a private X server with 200 installed desktop entries:
// two round trips to the server and a lookup in the entry index.
#include <benchmark/benchmark.h>
#include <string>

#include "platform/linux/x11/X11Workspace.h"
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
    desktop.setActiveWindow(desktop.createWindow("app150", "App150"));
    X11Workspace workspace(server.display(), DesktopEntryIndex({data.path / "applications"},
                                                               MessagesLocale::parse("de_DE.UTF-8")));
    if (workspace.frontmostApplicationName() != "Anwendung 150") {
        state.SkipWithError("the lookup gave the wrong name");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(workspace.frontmostApplicationName());
    }
}
// Each repetition is one lookup; the median of the 1,000 is the figure that counts.
BENCHMARK(BM_FrontmostApplicationName)
    ->Iterations(1)
    ->Repetitions(1000)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
