#include <gtest/gtest.h>
#include <string>

#include "LoadScout/ProcessTable.h"
#include "tests/support/TempDir.h"

namespace {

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
};

TEST_F(KernelThreads, ALineIsReadByNameOnlyOnceItsThreadIsNoLongerKthreaddsChild) {
    ProcessTable table(proc.path.string());
    auto alone = table.claudeCPUUsage();
    ASSERT_TRUE(alone.has_value());
    EXPECT_GT(*alone, 0.0);
    EXPECT_NEAR(table.claudeCPUUsage().value_or(-1), *alone, 0.11);  // the process alone, at every scan

    children("");  // the pid may be another process's now: its line is read again
    auto both = table.claudeCPUUsage();
    ASSERT_TRUE(both.has_value());
    EXPECT_NEAR(*both, 2 * *alone, 0.11);
}

TEST_F(KernelThreads, InAPidNamespaceWithoutKthreaddEveryNameIsRead) {
    auto alone = ProcessTable(proc.path.string()).claudeCPUUsage();
    process("2", "init", std::string("/sbin/init\0", 11), userFlags);
    auto both = ProcessTable(proc.path.string()).claudeCPUUsage();
    ASSERT_TRUE(alone && both);
    EXPECT_NEAR(*both, 2 * *alone, 0.11);
}

}  // namespace
