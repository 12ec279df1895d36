/*
 * Runs a private headless sway under dbus-run-session and drives it through swaymsg. The
 * constructor polls the runtime folder until the IPC and Wayland sockets both exist, and takes
 * sway's process id from the IPC socket's name. Commands, program starts and window checks all
 * pass through command(), which needs that IPC path.
 */
#include "tests/wayland/SwaySession.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "tests/wayland/CompositorProcess.h"

namespace process = compositor_process;

SwaySession::SwaySession() : runtimeDir(process::makeRuntimeDir("repbreak-sway")) {
    if (runtimeDir.empty()) {
        return;
    }
    // With force, XWayland starts at once instead of at the first X11 client.
    std::ofstream(runtimeDir / "config") << "xwayland force\n";
    pid = process::spawn(
        {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtimeDir.string(),
         "XDG_RUNTIME_DIR=" + runtimeDir.string(), "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
         "dbus-run-session", "--", "sway", "-c", (runtimeDir / "config").string()},
        (runtimeDir / "sway.log").string());
    process::waitUntil(
        [this] {
            std::string found;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(runtimeDir, error)) {
                std::string name = entry.path().filename().string();
                // The socket test also skips plain files with a similar name, such as the lock
                // file beside a Wayland socket.
                if (name.starts_with("sway-ipc.") && entry.is_socket()) {
                    ipc = entry.path().string();
                    // sway-ipc.UID.PID.sock names the compositor's own process.
                    auto end = name.rfind(".sock");
                    // For sway-ipc.1000.4242.sock, end is 18 and start is 13, so four characters
                    // from 14 on give 4242.
                    auto start = name.rfind('.', end - 1);
                    swayPid = std::atoi(name.substr(start + 1, end - start - 1).c_str());
                } else if (name.starts_with("wayland-") && entry.is_socket()) {
                    found = entry.path().string();
                }
            }
            // Published once both sockets exist, so a non-empty socket path implies a usable IPC
            // path.
            if (!ipc.empty() && !found.empty()) {
                socket = found;
            }
            return !socket.empty();
        },
        std::chrono::seconds(5));
}

SwaySession::~SwaySession() {
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir, ignored);
}

bool SwaySession::exec(const std::string& commandLine) {
    return command("exec " + commandLine);
}

// swaymsg's exit status decides; without an IPC path nothing is spawned.
bool SwaySession::command(const std::string& sway) {
    return !ipc.empty() && process::wait(process::spawn({"swaymsg", "-s", ipc, sway})) == 0;
}

// The probe is a mark, which leaves focus and layout alone, and --add keeps a window's other
// marks.
bool SwaySession::waitForWindow(const std::string& criteria, std::chrono::milliseconds limit) {
    // Criteria that match no window make the command fail.
    return process::waitUntil([&] { return command(criteria + " mark --add probe"); }, limit);
}

void SwaySession::kill() {
    if (pid > 0) {
        // dbus-run-session passes no signal on; it ends once sway has ended.
        if (swayPid > 0) {
            ::kill(swayPid, SIGKILL);
        }
        process::wait(pid);
        pid = -1;
    }
}
