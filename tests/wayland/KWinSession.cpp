/*
 * Runs a private KWin under dbus-run-session in a temporary folder and starts test clients against
 * it. The constructor writes the bus configuration, launches the process chain and polls until the
 * X11 display and the Wayland socket are both known. Two process ids are kept: the outer one is
 * waited for, the compositor's own is signalled. A failed start shows as an empty socket path.
 */
#include "tests/wayland/KWinSession.h"

#include <csignal>
#include <fstream>
#include <iterator>

#include "tests/wayland/CompositorProcess.h"

namespace process = compositor_process;

KWinSession::KWinSession() : runtimeDir(process::makeRuntimeDir("repbreak-kwin")) {
    if (runtimeDir.empty()) {
        return;
    }
    runtime = runtimeDir.string();
    std::error_code error;
    // A failed copy is not reported here; the launch then finds no binary and the socket path
    // stays empty.
    std::filesystem::copy_file("/usr/bin/kwin_wayland", runtimeDir / "kwin_wayland", error);
    std::ofstream(runtimeDir / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << runtime << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        << "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow "
           "own=\"*\"/></policy></busconfig>\n";
    bus = "unix:path=" + runtime + "/bus";
    // The id returned is that of dbus-run-session, since env replaces itself with it; KWin runs as
    // its child.
    pid = process::spawn({"env",
                          "-i",
                          "PATH=/usr/bin:/bin",
                          "HOME=" + runtime,
                          "XDG_RUNTIME_DIR=" + runtime,
                          "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                          "dbus-run-session",
                          "--config-file=" + runtime + "/bus.conf",
                          "--",
                          runtime + "/kwin_wayland",
                          "--virtual",
                          "--width",
                          "1280",
                          "--height",
                          "800",
                          "--socket",
                          "wayland-rb",
                          "--no-lockscreen",
                          "--no-global-shortcuts",
                          "--no-kactivities",
                          "--xwayland",
                          "sh -c 'echo $DISPLAY > " + runtime + "/display'"},
                         runtime + "/kwin.log");
    // KWin runs the sh command with DISPLAY set, and its redirection creates the file before echo
    // fills it. An empty line therefore means trying again.
    bool up = process::waitUntil(
        [this] {
            std::ifstream file(runtimeDir / "display");
            std::getline(file, display);
            return !display.empty() && std::filesystem::exists(runtimeDir / "wayland-rb");
        },
        std::chrono::seconds(10));
    if (up) {
        socket = runtime + "/wayland-rb";
        // The private copy has a path of its own, so the search does not hit another KWin on the
        // machine.
        kwinPid = process::findByExecutable(runtimeDir / "kwin_wayland");
    }
}

KWinSession::~KWinSession() {
    kill();
    for (int client : clients) {
        ::kill(client, SIGKILL);
        process::wait(client);
    }
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir, ignored);
}

// The client keeps the test's environment apart from these variables, and its id is recorded so
// that the destructor can end it.
int KWinSession::start(const std::vector<std::string>& argv) {
    std::vector<std::string> command{"env",
                                     "WAYLAND_DISPLAY=" + socket,
                                     "DISPLAY=" + display,
                                     "XDG_RUNTIME_DIR=" + runtime,
                                     "DBUS_SESSION_BUS_ADDRESS=" + bus,
                                     "QT_QPA_PLATFORM=wayland"};
    command.insert(command.end(), argv.begin(), argv.end());
    int client = process::spawn(command, runtime + "/clients.log");
    clients.push_back(client);
    return client;
}

// Kills KWin itself, then waits for dbus-run-session, which ends after its child. Resetting pid
// makes a second call do nothing.
void KWinSession::kill() {
    if (pid > 0) {
        if (kwinPid > 0) {
            ::kill(kwinPid, SIGKILL);
        }
        process::wait(pid);
        pid = -1;
    }
}
