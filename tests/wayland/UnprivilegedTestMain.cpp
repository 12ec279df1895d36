// Compositors refuse root or should not run as root: a test run as root continues as the unprivileged
// user rbtest (created when missing), and so do the compositors and clients it starts.
#include <QCoreApplication>
#include <cstdio>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool becomeTestUser() {
    const char* user = "rbtest";
    if (getpwnam(user) == nullptr) {
        char* argv[] = {const_cast<char*>("useradd"), const_cast<char*>("-m"), const_cast<char*>(user),
                        nullptr};
        pid_t pid = -1;
        int status = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid) {
            return false;
        }
    }
    passwd* account = getpwnam(user);
    return account != nullptr && setgroups(0, nullptr) == 0 && setgid(account->pw_gid) == 0 &&
           setuid(account->pw_uid) == 0 && setenv("HOME", account->pw_dir, 1) == 0 &&
           // A process that left root is not dumpable: the compositor could not read its /proc entry
           // (KWin checks a client's executable there before offering it fake input).
           prctl(PR_SET_DUMPABLE, 1) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0 && !becomeTestUser()) {
        std::fprintf(stderr, "cannot become the unprivileged test user rbtest\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
