/*
 * Runs a private GNOME Shell on two D-Bus daemons whose sockets, configuration and logs lie in one
 * temporary home folder. The constructor brings up the buses, and startShell() then starts the
 * shell and learns its X11 display and Wayland socket, which start() hands to clients. Keys go
 * over the session bus to a RemoteDesktop session that type() opens on first use and keeps for
 * later calls. Because the buses do not belong to the shell, kill() followed by startShell() gives
 * a new shell on the same addresses.
 */
#include "tests/wayland/GnomeSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <csignal>
#include <fstream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <thread>

#include "tests/wayland/CompositorProcess.h"

namespace process = compositor_process;

namespace {

const char* remoteDesktop = "org.gnome.Mutter.RemoteDesktop";

// Qt keeps connections by name, so repeated calls share one. The RemoteDesktop session depends on
// that connection staying open between keys.
QDBusConnection sessionConnection(const std::string& address) {
    return QDBusConnection::connectToBus(QString::fromStdString(address), "gnome-test-session");
}

}  // namespace

GnomeSession::GnomeSession() : homeDir(process::makeRuntimeDir("repbreak-gnome")) {
    if (homeDir.empty()) {
        return;
    }
    // These paths must match the ones startBus() builds from its argument: "session" gives
    // session_bus, "system" gives system_bus.
    sessionBus = "unix:path=" + (homeDir / "session_bus").string();
    systemBus = "unix:path=" + (homeDir / "system_bus").string();
    startBus("session");
    startBus("system");
}

// Returns the daemon's process id even if its socket has not appeared within five seconds.
int GnomeSession::startBus(const std::string& name) {
    std::string config = (homeDir / (name + "-bus.conf")).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>"
        << name << "</type><listen>unix:path=" << (homeDir / (name + "_bus")).string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        << "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
        << "</policy></busconfig>\n";
    // With --nofork the spawned process stays the daemon itself, so the destructor can signal and
    // reap it by this id.
    int pid = process::spawn({"dbus-daemon", "--nofork", "--config-file=" + config},
                             (homeDir / "bus.log").string());
    buses.push_back(pid);
    process::waitUntil([&] { return std::filesystem::exists(homeDir / (name + "_bus")); },
                       std::chrono::seconds(5));
    return pid;
}

// Shell and clients go first because they use the buses; the folder is removed last, when the
// processes working in it have been reaped.
GnomeSession::~GnomeSession() {
    kill();
    for (int pid : clients) {
        ::kill(pid, SIGKILL);
        process::wait(pid);
    }
    for (int pid : buses) {
        ::kill(pid, SIGTERM);
        process::wait(pid);
    }
    std::error_code ignored;
    std::filesystem::remove_all(homeDir, ignored);
}

bool GnomeSession::startShell() {
    std::string home = homeDir.string();
    std::string log = home + "/shell.log";
    // On a restart, the display line of the previous shell could otherwise be taken for the new
    // one's.
    std::filesystem::remove(log);
    // env -i drops the test's own environment, so the shell sees just these variables. env then
    // replaces itself with gnome-shell, which makes the returned id the shell's own.
    shell = process::spawn(
        {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
         "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
         "GSETTINGS_BACKEND=keyfile", "DBUS_SESSION_BUS_ADDRESS=" + sessionBus,
         "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus, "XDG_CURRENT_DESKTOP=GNOME", "gnome-shell", "--headless",
         "--wayland", "--virtual-monitor", "1280x800", "--wayland-display=wayland-rb"},
        log);
    bool up = process::waitUntil(
        [&] {
            std::ifstream file(log);
            std::stringstream text;
            text << file.rdbuf();
            auto at = text.str().find("Using public X11 display ");
            if (at == std::string::npos) {
                return false;
            }
            // 25 is the length of the searched text. A line ending in "display :1, (using" leaves
            // ":1, (using", which is cut at the comma to ":1".
            std::string rest = text.str().substr(at + 25);
            display = rest.substr(0, rest.find_first_of(", \n"));
            return std::filesystem::exists(homeDir / "wayland-rb");
        },
        std::chrono::seconds(20));
    if (!up) {
        return false;
    }
    socket = (homeDir / "wayland-rb").string();
    // The stored path belongs to an earlier shell; clearing it makes type() open a session with
    // the new one.
    remoteSession.clear();
    // The shell starts in its overview, where new windows get no focus; Esc leaves it once its opening
    // animation has ended.
    if (!process::waitUntil([&] { return type(KEY_ESC); }, std::chrono::seconds(10))) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return type(KEY_ESC);
}

// Can be called repeatedly: the id is reset after reaping. The check matters, since signalling
// process -1 would reach every process the user may signal.
void GnomeSession::kill() {
    if (shell > 0) {
        ::kill(shell, SIGKILL);
        process::wait(shell);
        shell = -1;
    }
}

int GnomeSession::start(const std::vector<std::string>& argv) {
    // Mutter's XWayland admits the clients that hold the cookie in its authority file.
    std::string authority;
    std::error_code error;
    // The file name ends in a varying suffix, so it is found by its prefix. If the folder can't be
    // read, the loop does not run and the authority stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(homeDir, error)) {
        if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) {
            authority = entry.path().string();
        }
    }
    // Without -i the client keeps the test's environment, with these variables replaced.
    std::vector<std::string> command{"env",
                                     "WAYLAND_DISPLAY=" + socket,
                                     "DISPLAY=" + display,
                                     "XAUTHORITY=" + authority,
                                     "XDG_RUNTIME_DIR=" + homeDir.string(),
                                     "DBUS_SESSION_BUS_ADDRESS=" + sessionBus};
    command.insert(command.end(), argv.begin(), argv.end());
    int pid = process::spawn(command, (homeDir / "clients.log").string());
    clients.push_back(pid);
    return pid;
}

// Gives false as long as the service does not answer, which lets startShell() poll with it.
bool GnomeSession::type(unsigned keyCode) {
    QDBusConnection bus = sessionConnection(sessionBus);
    if (remoteSession.empty()) {
        auto create = QDBusMessage::createMethodCall(remoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                                                     remoteDesktop, "CreateSession");
        QDBusReply<QDBusObjectPath> path = bus.call(create);
        if (!path.isValid()) {
            return false;
        }
        auto start = QDBusMessage::createMethodCall(remoteDesktop, path.value().path(),
                                                    "org.gnome.Mutter.RemoteDesktop.Session", "Start");
        if (bus.call(start).type() != QDBusMessage::ReplyMessage) {
            return false;
        }
        // Stored after Start has succeeded, so a failed attempt leaves it empty and the next call
        // creates a fresh session.
        remoteSession = path.value().path().toStdString();
    }
    for (bool pressed : {true, false}) {
        auto key =
            QDBusMessage::createMethodCall(remoteDesktop, QString::fromStdString(remoteSession),
                                           "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode");
        key << keyCode << pressed;
        if (bus.call(key).type() != QDBusMessage::ReplyMessage) {
            return false;
        }
    }
    return true;
}
