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
#include "LoadScout/ProcessTable.h"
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

// The pids /proc lists now, as its folder names.
std::vector<std::string> pids() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            found.push_back(std::move(name));
        }
    }
    return found;
}

std::size_t processCount() {
    return pids().size();
}

// Sleepers up to the table size, a few of them with claude on their line; killed at the end.
class Table {
  public:
    explicit Table(std::size_t tableSize) {
        for (int i = 0; processCount() < tableSize; ++i) {
            std::vector<std::string> texts{"/bin/sleep", i % 60 == 0 ? "86400.5" : "86400"};
            if (i % 60 == 0) {
                texts.push_back("0.0");  // also a number for sleep, and its line names no word
            }
            std::string argv0 = i % 60 == 0 ? "claude-idle" : "sleep";
            std::vector<char*> argv{argv0.data()};
            for (std::size_t each = 1; each < texts.size(); ++each) {
                argv.push_back(texts[each].data());
            }
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv.data(), environ) != 0) {
                break;
            }
            pids.push_back(pid);
        }
    }
    ~Table() {
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

  private:
    std::vector<pid_t> pids;
};

void report(benchmark::State& state, double cpu) {
    state.counters["cpu_us_per_sample"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["processes"] = static_cast<double>(processCount());
}

// One request's reads and the figure from them, a second after the one before.
void ProcessTableSample(benchmark::State& state) {
    Table table(static_cast<std::size_t>(state.range(0)));
    ProcessTable processes;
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
    ProcessTable processes;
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
        ProcessTable processes;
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
    for (const std::string& pid : pids()) {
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
BENCHMARK(PipelineSample)->Apply(sizes);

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
