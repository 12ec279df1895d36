// CPU per CPU sample, LoadScout's process table against the shell pipeline it replaces, on tables of 100,
// 300, 1000 and 3000 processes (idle ones are started to make up the number). A sample is what one request
// reads, one second after the one before as the application asks: the clock the table is given moves on by
// a second each time. The pipeline's cost is mostly in its four children, so both are charged with this
// process's and its children's CPU time.
// Run it in a PID namespace of its own for tables of exactly those sizes:
//   tests/support/own-pid-namespace.sh bench/loadscout/bench_process_table
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "LoadScout/CPUWindow.h"
#include "LoadScout/FileDescriptor.h"
#include "LoadScout/PipelineScout.h"
#include "LoadScout/ProcessCPUClock.h"
#include "LoadScout/ProcessTable.h"
#include "bench/loadscout/IdleProcesses.h"
#include "platform/linux/process/SpawnedChildProcess.h"

extern char** environ;

namespace {

double cpuMicroseconds() {
    auto of = [](int who) {
        rusage usage{};
        ::getrusage(who, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    return of(RUSAGE_SELF) + of(RUSAGE_CHILDREN);
}

std::size_t processCount() {
    return listedPids().size();
}

using Table = IdleProcesses;

void report(benchmark::State& state, double cpu) {
    state.counters["cpu_us_per_sample"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["processes"] = static_cast<double>(processCount());
}

// One request's reads and the figure from them, a second after the one before.
void ProcessTableSample(benchmark::State& state) {
    Table table(static_cast<std::size_t>(state.range(0)));
    ProcessCPUClock runClock;
    ProcessTable processes(runClock);
    CPUWindow window(::sysconf(_SC_CLK_TCK));
    MonotonicInstant now{};
    window.add(now, *processes.claudeTimes(now));  // the first read opens what later ones keep
    double cpu = 0;
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        double start = cpuMicroseconds();
        window.add(now, processes.claudeTimes(now).value_or(ClaudeTimes{}));
        benchmark::DoNotOptimize(window.percent());
        cpu += cpuMicroseconds() - start;
    }
    report(state, cpu);
    state.counters["held_descriptors"] = static_cast<double>(processes.heldDescriptors());
}

// The same with a process started and gone between any two requests, as on a desktop where something
// always starts: /proc is listed every time.
void ProcessTableSampleAfterANewProcess(benchmark::State& state) {
    Table table(static_cast<std::size_t>(state.range(0)));
    ProcessCPUClock runClock;
    ProcessTable processes(runClock);
    CPUWindow window(::sysconf(_SC_CLK_TCK));
    MonotonicInstant now{};
    window.add(now, *processes.claudeTimes(now));
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pid_t pid = 0;
        char name[] = "true";
        char* argv[] = {name, nullptr};
        if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) == 0) {
            ::waitpid(pid, nullptr, 0);
        }
        state.ResumeTiming();
        now += std::chrono::seconds(1);
        double start = cpuMicroseconds();
        window.add(now, processes.claudeTimes(now).value_or(ClaudeTimes{}));
        benchmark::DoNotOptimize(window.percent());
        cpu += cpuMicroseconds() - start;
    }
    report(state, cpu);
}

void ProcessTableFirstSample(benchmark::State& state) {
    Table table(static_cast<std::size_t>(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        double start = cpuMicroseconds();
        ProcessCPUClock runClock;
        ProcessTable processes(runClock);
        benchmark::DoNotOptimize(processes.claudeTimes(MonotonicInstant{}));
        cpu += cpuMicroseconds() - start;
    }
    report(state, cpu);
}

// The reads no exact scan can leave out, with the files held open: the listing, and each process's command
// line and owner. What this costs is the kernel's and its system calls', the least a sample costs here.
void ReadsFloor(benchmark::State& state) {
    Table table(static_cast<std::size_t>(state.range(0)));
    std::vector<FileDescriptor> cmdlines;
    std::vector<FileDescriptor> directories;
    for (const std::string& pid : listedPids()) {
        cmdlines.emplace_back(::open(("/proc/" + pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
        directories.emplace_back(::open(("/proc/" + pid).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    std::vector<char> buffer(4096);
    double cpu = 0;
    for (auto _ : state) {
        double start = cpuMicroseconds();
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir("/proc"), &::closedir);
        while (::readdir(listing.get()) != nullptr) {
        }
        for (std::size_t i = 0; i < cmdlines.size(); ++i) {
            struct stat status {};
            benchmark::DoNotOptimize(::pread(cmdlines[i].get(), buffer.data(), buffer.size(), 0));
            benchmark::DoNotOptimize(::fstat(directories[i].get(), &status));
        }
        cpu += cpuMicroseconds() - start;
    }
    report(state, cpu);
}

void PipelineSample(benchmark::State& state) {
    Table table(static_cast<std::size_t>(state.range(0)));
    SpawnedChildProcess children;
    PipelineScout pipeline(children);
    double cpu = 0;
    for (auto _ : state) {
        double start = cpuMicroseconds();
        pipeline.getClaudeCPUUsage([](double value) { benchmark::DoNotOptimize(value); });
        cpu += cpuMicroseconds() - start;
    }
    report(state, cpu);
}

}  // namespace

// Each size as its own run: 100, 300, 1000 and 3000 processes.
void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)->MinTime(2.0)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000);
}

BENCHMARK(ProcessTableSample)->Apply(sizes);
BENCHMARK(ProcessTableSampleAfterANewProcess)->Apply(sizes);
BENCHMARK(ProcessTableFirstSample)->Apply(sizes);
BENCHMARK(ReadsFloor)->Apply(sizes);
// Timed by the clock: the work is in the children, and this process alone would take minutes to reach the
// minimum time.
BENCHMARK(PipelineSample)->Apply(sizes)->UseRealTime();

// As the service does: its table keeps a few files of each process open.
int main(int argc, char** argv) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
