#include "tests/wayland/SwaySession.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* testUser = "rbtest";

int spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(int pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

SwaySession::SwaySession() {
    if (geteuid() == 0) {
        user = testUser;
        if (getpwnam(testUser) == nullptr) {
            waitFor(spawn({"useradd", "-m", testUser}));
        }
    }
    std::string pattern = "/tmp/repbreak-sway-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    runtimeDir = pattern;
    std::ofstream(runtimeDir / "config") << "xwayland force\n";
    if (!user.empty()) {
        passwd* account = getpwnam(user.c_str());
        if (account == nullptr || chown(runtimeDir.c_str(), account->pw_uid, account->pw_gid) != 0) {
            return;
        }
    }
    pid = spawn(asUser({"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtimeDir.string(),
                        "XDG_RUNTIME_DIR=" + runtimeDir.string(), "WLR_BACKENDS=headless",
                        "WLR_LIBINPUT_NO_DEVICES=1", "dbus-run-session", "--", "sway", "-c",
                        (runtimeDir / "config").string()}),
                (runtimeDir / "sway.log").string());
    std::string found;
    for (int i = 0; i < 100 && socket.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runtimeDir, error)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("sway-ipc.") && entry.is_socket()) {
                ipc = entry.path().string();
                // sway-ipc.UID.PID.sock names the compositor's own process.
                auto end = name.rfind(".sock");
                auto start = name.rfind('.', end - 1);
                swayPid = std::atoi(name.substr(start + 1, end - start - 1).c_str());
            } else if (name.starts_with("wayland-") && entry.is_socket()) {
                found = entry.path().string();
            }
        }
        if (!ipc.empty() && !found.empty()) {
            socket = found;
        }
    }
}

SwaySession::~SwaySession() {
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir, ignored);
}

std::vector<std::string> SwaySession::asUser(std::vector<std::string> argv) const {
    if (!user.empty()) {
        argv.insert(argv.begin(), {"runuser", "-u", user, "--"});
    }
    return argv;
}

int SwaySession::run(const std::vector<std::string>& argv) const {
    return waitFor(spawn(asUser(argv)));
}

bool SwaySession::exec(const std::string& commandLine) {
    return command("exec " + commandLine);
}

bool SwaySession::command(const std::string& sway) {
    return !ipc.empty() && run({"swaymsg", "-s", ipc, sway}) == 0;
}

bool SwaySession::waitForWindow(const std::string& criteria, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Criteria that match no window make the command fail.
        if (command(criteria + " mark --add probe")) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void SwaySession::kill() {
    if (pid > 0) {
        // The wrappers pass no signal on; they end once sway has ended.
        if (swayPid > 0) {
            ::kill(swayPid, SIGKILL);
        }
        ::kill(pid, SIGTERM);
        waitFor(pid);
        pid = -1;
    }
}
