#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "LoadScout/ProcessTable.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// A /proc made of files has no processes behind it: nothing is known of their running, so each look reads
// the line.
class UnknownRunClock final : public RunClock {
  public:
    std::optional<std::uint64_t> ranNanoseconds(pid_t) override { return std::nullopt; }
};

// How many processes the read found, and that each has the times of the stat line.
std::size_t matched(ProcessTable& table, MonotonicInstant at) {
    auto times = table.claudeTimes(at);
    if (!times) {
        ADD_FAILURE() << "no read";
        return 0;
    }
    for (const ProcessTimes& each : times->processes) {
        EXPECT_EQ(each.ticks, 4000u);
        EXPECT_EQ(each.startTicks, 100u);
    }
    return times->processes.size();
}

// A /proc of three: kthreadd, a kernel thread and a process, both named claude and with the same times.
class KernelThreads : public testing::Test {
  protected:
    void SetUp() override {
        process("2", "kthreadd", "", kernelFlags);
        process("3", "claude", "", kernelFlags);
        process("4", "claude", std::string("claude\0--print", 14), userFlags);
        children("3 ");
    }
    void process(const std::string& pid, const std::string& comm, const std::string& cmdline,
                 const char* flags) {
        proc.write(pid + "/comm", comm + "\n");
        proc.write(pid + "/cmdline", cmdline);
        proc.write(pid + "/stat",
                   pid + " (" + comm + ") S 2 0 0 0 -1 " + flags + " 0 0 0 0 3000 1000 0 0 20 0 1 0 100 0 0");
    }
    void children(const std::string& list) { proc.write("2/task/2/children", list); }

    static constexpr const char* kernelFlags = "2129984";  // PF_KTHREAD among them
    static constexpr const char* userFlags = "4194304";
    TempDir proc;
    UnknownRunClock runClock;
};

TEST_F(KernelThreads, ALineIsReadByNameOnlyOnceItsThreadIsNoLongerKthreaddsChild) {
    ProcessTable table(runClock, proc.path.string());
    MonotonicInstant start{};
    EXPECT_EQ(matched(table, start), 1u);
    EXPECT_EQ(matched(table, start + 3s), 1u);  // the process alone, also when its line is read again

    children("");  // the pid may be another process's now: its line is read again when due
    EXPECT_EQ(matched(table, start + 3s), 1u);
    EXPECT_EQ(matched(table, start + 6s), 2u);
}

TEST_F(KernelThreads, InAPidNamespaceWithoutKthreaddEveryNameIsRead) {
    EXPECT_EQ(matched(*std::make_unique<ProcessTable>(runClock, proc.path.string()), {}), 1u);
    process("2", "init", std::string("/sbin/init\0", 11), userFlags);
    ProcessTable table(runClock, proc.path.string());
    EXPECT_EQ(matched(table, {}), 2u);
}

}  // namespace
