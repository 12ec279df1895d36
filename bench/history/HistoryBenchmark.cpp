// What recording a workout costs the main thread (handing the record to the store's thread), and what
// the write itself costs on that thread (one transaction on a real file, synced to disk).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "RepBreak/history/sqlite/HistoryDatabase.h"
#include "RepBreak/history/sqlite/SQLiteHistoryStore.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"

namespace {

// Two benchmarks write one sample record repeatedly to a database file in a temporary folder. The
// first times only the handover to the store, the second calls the database directly and so times
// the whole insert. Both build the record before the timed loop.
std::string freshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "repbreak-bench-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the same string then holds the new folder's path.
    return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
}

WorkoutRecord sample() {
    WorkoutRecord record;
    record.at = std::chrono::system_clock::now();
    record.day = "2026-12-18";
    record.outcome = WorkoutOutcome::completed;
    record.exercise = "Neck Rolls";
    record.category = "Stretch";
    record.durationSeconds = 20;
    return record;
}

void BM_AppendOnTheMainThread(benchmark::State& state) {
    std::string folder = freshFolder();
    VirtualMainLoop loop;
    RecordingConsole console;
    {
        // The inner block destroys the store before its folder is removed, while the loop and
        // console it was given still exist.
        SQLiteHistoryStore store({loop, console}, folder + "/history.sqlite");
        store.open([](auto) {}, [] {});
        WorkoutRecord record = sample();
        for (auto _ : state) {
            store.append(record, [](bool) {});
        }
    }
    std::filesystem::remove_all(folder);
}
// Fixed at 200, since the library would otherwise raise the count until enough time has passed,
// queuing many more writes.
BENCHMARK(BM_AppendOnTheMainThread)->Iterations(200);

void BM_InsertOnTheStoresThread(benchmark::State& state) {
    std::string folder = freshFolder();
    std::string error;
    auto database =
        HistoryDatabase::open(folder + "/history.sqlite", HistoryDatabase::Access::readWrite, error);
    if (!database) {
        state.SkipWithError(error.c_str());
        return;
    }
    WorkoutRecord record = sample();
    for (auto _ : state) {
        if (!database->insert(record, error)) {
            state.SkipWithError(error.c_str());
            // SkipWithError only marks the run as failed; leaving the loop takes the break.
            break;
        }
    }
    database.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InsertOnTheStoresThread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
