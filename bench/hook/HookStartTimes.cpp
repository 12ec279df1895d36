// repbreak-hook from start to exit, as an agent's hook runs it: a Claude Code UserPromptSubmit on standard
// input, on a private bus where RepBreak's name is owned (a stand-in that takes every call), where no one
// owns it, and with no bus at all. Prints the percentiles of each; measures, asserts nothing.
//   bench_hook_start [runs]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/AgentEventWitness.h"
#include "tests/support/HookProcess.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

const std::string payload =
    R"({"session_id":"0b6e1c2a-77aa-4c1e-9d59-5c1f0e7b9a10","transcript_path":"/home/ana/.claude/projects/)"
    R"(-home-ana-src-shop/0b6e1c2a-77aa-4c1e-9d59-5c1f0e7b9a10.jsonl","cwd":"/home/ana/src/shop",)"
    R"("permission_mode":"default","hook_event_name":"UserPromptSubmit","prompt":"Make the checkout tests )"
    R"(pass and explain what was wrong with the rounding of the VAT."})";

//! Runs the hook `runs` times after a few to warm the caches; their times, sorted, in milliseconds.
std::vector<double> times(int runs) {
    for (int i = 0; i < 20; ++i) {
        HookProcess::run(REPBREAK_HOOK_PATH, {"claude"}, payload);
    }
    std::vector<double> taken;
    for (int i = 0; i < runs; ++i) {
        HookProcess::Run run = HookProcess::run(REPBREAK_HOOK_PATH, {"claude"}, payload);
        if (run.status != 0 || !run.output.empty()) {
            std::fprintf(stderr, "repbreak-hook exited %d, printed %zu bytes\n", run.status,
                         run.output.size());
        }
        taken.push_back(std::chrono::duration<double, std::milli>(run.took).count());
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

void report(const char* what, const std::vector<double>& taken) {
    auto at = [&taken](double share) {
        return taken[std::min(taken.size() - 1,
                              static_cast<std::size_t>(share * static_cast<double>(taken.size())))];
    };
    std::printf("%-34s %6zu runs  p50 %6.2f ms  p95 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", what,
                taken.size(), at(0.50), at(0.95), at(0.99), taken.back());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir services;
    PrivateSessionBus bus(services.path());
    if (!bus.start()) {
        std::fprintf(stderr, "no private bus: %s\n", bus.error().toStdString().c_str());
        return 1;
    }
    {
        AgentEventWitness witness(REPBREAK_BUNDLE_IDENTIFIER);
        if (!witness.owns()) {
            std::fprintf(stderr, "the stand-in could not own %s\n", REPBREAK_BUNDLE_IDENTIFIER);
            return 1;
        }
        report("RepBreak running (name owned)", times(runs));
        witness.waitForCalls(static_cast<std::size_t>(runs) + 20, std::chrono::seconds(5));
        std::printf("%-34s %6zu calls received of %d sent\n", "", witness.calls().size(), runs + 20);
    }
    report("RepBreak not running (no owner)", times(runs));
    bus.stop();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + services.filePath("gone").toStdString()).c_str(), 1);
    report("no session bus", times(runs));
    return 0;
}
