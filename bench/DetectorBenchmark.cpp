#include <benchmark/benchmark.h>

#include "tests/support/DetectorHarness.h"

// One poll plus one idle check, as the two timers run them twice a second, with a busy AI tool in front
// and a wait running: the most work either step ever does.
static void BM_PollAndIdleCheck(benchmark::State& state) {
    DetectorHarness harness;
    harness.workspace.frontmost = "Terminal";
    harness.load = 50.0;
    harness.detector->startMonitoring(0.5);
    harness.loop.advance(Seconds(8));
    if (!harness.detector->isWaitingForGeneration) {
        state.SkipWithError("the detector did not reach a wait");
        return;
    }
    harness.detector->workoutTriggerDuration = 1e12;
    harness.console.clear();
    for (auto _ : state) {
        harness.detector->checkFrontmostApp();
        harness.detector->checkIdleState();
        harness.loop.runPosted();
    }
}
BENCHMARK(BM_PollAndIdleCheck);

BENCHMARK_MAIN();
