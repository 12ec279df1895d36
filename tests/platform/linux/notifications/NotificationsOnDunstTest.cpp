/*
 * Runs the real notification and do-not-disturb code against dunst on a session bus private to
 * each test. PrivateSession brings up the X server, the bus and the daemon; NotifyingShell runs
 * the app's delegate with its notifications sent over that bus. The tests act through trigger() or
 * command line tools, then wait in runEventsUntil, because D-Bus replies arrive only while Qt's
 * loop runs. Results are read from console lines, from delivered() and from dunstctl's answers.
 * The session has to exist first, since the other objects take its address in their constructors.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

#include "platform/linux/common/dbus/SessionBusLink.h"
#include "platform/linux/notifications/FreedesktopNotifications.h"
#include "platform/linux/quiet/DesktopDoNotDisturb.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ShellHarness.h"
#include "tests/support/XvfbServer.h"

namespace {

using Lines = std::vector<std::string>;

// An X server (dunst needs one) and a session bus of our own; dunst on it when asked.
class PrivateSession {
  public:
    //! With `markup`, dunst reads the body's markup and says so in its capabilities.
    explicit PrivateSession(bool withDaemon, bool markup = false) : bus(folder.path()) {
        EXPECT_TRUE(folder.isValid());
        EXPECT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
        display = QString::fromStdString(xvfb.display());
        // Identical notifications would otherwise be stacked into one.
        QDir(folder.path()).mkpath("dunst");
        // dunst looks for dunst/dunstrc under XDG_CONFIG_HOME, which startDunst() points at this
        // folder. The file therefore has to be written and closed before the daemon starts.
        QFile rc(folder.filePath("dunst/dunstrc"));
        EXPECT_TRUE(rc.open(QIODevice::WriteOnly));
        // The context menu's "user" picks the snooze action from the list dunst offers.
        QFile pick(folder.filePath("pick"));
        EXPECT_TRUE(pick.open(QIODevice::WriteOnly));
        // dunst writes the menu's entries to this program's standard input and takes the line it
        // prints as the choice. With -m1, grep prints the first match and stops.
        pick.write("#!/bin/sh\ngrep -m1 'Snooze 1 Hour'\n");
        // Closed before dunst runs it: that flushes the script, and Linux refuses to execute a
        // file still open for writing.
        pick.close();
        pick.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A limit of 0 means no limit, so a count of 1 displayed comes from replacement and not
        // from others waiting in a queue.
        rc.write(("[global]\nstack_duplicates = false\nnotification_limit = 0\ndmenu = " +
                  folder.filePath("pick") + "\n" + (markup ? "markup = full\n" : ""))
                     .toUtf8());
        rc.close();
        EXPECT_TRUE(bus.start()) << bus.error().toStdString();
        // Comes before startDunst(), which passes `address` to the daemon and polls `connection`
        // for its name.
        connect();
        if (withDaemon) {
            startDunst();
        }
    }
    //! A new daemon on the same socket (its address differs only in the server GUID), dunst on it again.
    void restartBus() {
        // Qt keeps connections by name, and resetting the pointer drops only our handle. Without
        // disconnectFromBus, connect() would get the old "test" connection back instead of one to
        // the new daemon.
        stop(dunst);
        connection.reset();
        QDBusConnection::disconnectFromBus("test");
        EXPECT_TRUE(bus.restart()) << bus.error().toStdString();
        connect();
        startDunst();
    }
    // The body runs before the members are destroyed, so dunst is stopped while its bus and X
    // server are still there.
    ~PrivateSession() {
        connection.reset();
        QDBusConnection::disconnectFromBus("test");
        stop(dunst);
    }
    //! dunstctl's answer on this session.
    QString dunstctl(const QStringList& arguments) {
        QProcess control;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        control.setProcessEnvironment(environment);
        control.start("dunstctl", arguments);
        // Blocks without running Qt's loop. If dunstctl cannot start, the answer is empty, so a
        // comparison such as == "1" is simply false. Trimming drops the final newline that would
        // spoil these comparisons.
        control.waitForFinished(5000);
        return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
    }

    // The order matters: the constructor hands the folder's path to `bus`, and destruction in
    // reverse order removes the folder only after the processes that use it are gone.
    QTemporaryDir folder;
    XvfbServer xvfb;
    PrivateSessionBus bus;
    QProcess dunst;
    QString display, address;
    std::unique_ptr<QDBusConnection> connection;

  private:
    void connect() {
        address = bus.address();
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "test"));
        EXPECT_TRUE(connection->isConnected());
    }
    void startDunst() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("HOME", folder.path());
        environment.insert("XDG_CONFIG_HOME", folder.path());
        dunst.setProcessEnvironment(environment);
        dunst.start("dunst", {});
        EXPECT_TRUE(dunst.waitForStarted(5000)) << "dunst is missing";
        // A started process may not be on the bus yet. Once the name is registered, a notification
        // posted by the test has a server to reach.
        EXPECT_TRUE(runEventsUntil([&] {
            return connection->interface()->isServiceRegistered("org.freedesktop.Notifications").value();
        })) << "dunst did not take its name";
    }
    // Asks with SIGTERM, waits up to 3 seconds, then kills. Does nothing for a process that never
    // ran or has already ended, as in a session without a daemon.
    static void stop(QProcess& process) {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(1000);
            }
        }
    }
};

// The delegate on fakes, but posting to a real notification server.
struct NotifyingShell {
    explicit NotifyingShell(const QString& address)
        : link("notifications-test", address), notifications(link, "Rep-Break", "dev.repbreak.RepBreak") {
        h.delegate =
            AppDelegate::create({h.loop, h.console, h.application, h.trust, h.statusBar, notifications,
                                 h.alerts, h.bundle, h.workspace, h.input, h.settings, h.timeFormatter,
                                 h.windows, h.screens, h.trainerViews, h.processMonitor, h.random});
        h.delegate->applicationDidFinishLaunching();
    }
    //! Lets both the virtual main loop and Qt's (for the bus replies) run until the line shows up.
    bool printed(const std::string& line) {
        // Searches everything logged since the start, for an exact match of the whole line. A line
        // printed earlier counts at once, so this cannot wait for a second occurrence of the same
        // text.
        return runEventsUntil([&] {
            h.loop.runPosted();
            for (const auto& entry : h.console.entries()) {
                if (entry == line) {
                    return true;
                }
            }
            return false;
        });
    }
    void trigger() {
        h.delegate->vibeDetector()->onWorkoutTriggered();
        h.loop.runPosted();
    }
    ShellHarness h;
    SessionBusLink link;
    FreedesktopNotifications notifications;
};

TEST(NotificationsOnDunst, TwoTriggersLeaveOneNotification) {
    PrivateSession session(true);
    NotifyingShell shell(session.address);
    EXPECT_TRUE(shell.printed("🔔 [Rep-Break] Notification permission granted"));

    shell.trigger();
    shell.trigger();
    ASSERT_TRUE(runEventsUntil([&] { return shell.notifications.delivered().size() == 2; }));
    // Each post has an entry of its own, but a server that replaces a notification answers with
    // the same id. Two entries sharing one id leave one element in the set.
    std::set<std::uint32_t> ids;
    for (const auto& [identifier, id] : shell.notifications.delivered()) {
        EXPECT_EQ(identifier.size(), 36u);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1u) << "the second replaced the first";
    EXPECT_TRUE(runEventsUntil([&] {
        return session.dunstctl({"count", "displayed"}) == "1";
    })) << session.dunstctl({"count", "displayed"}).toStdString();
    // dunst has no sound capability: the sound is played here instead.
    EXPECT_TRUE(runEventsUntil([&] { return shell.notifications.soundsPlayedHere() == 2; }));
    for (const auto& entry : shell.h.console.entries()) {
        EXPECT_EQ(entry.find("Failed to show notification"), std::string::npos) << entry;
    }
}

// A coding agent's folder is outside text: a name that reads as markup shows as it is. A server that
// takes markup gets it escaped; one that does not, as it is.
TEST(NotificationsOnDunst, TextThatReadsAsMarkupShowsAsItIs) {
    // Each pass has a fresh session, so the history count of 1 below is this pass's notification
    // alone.
    for (bool markup : {true, false}) {
        SCOPED_TRACE(markup ? "markup" : "plain");
        PrivateSession session(true, markup);
        NotifyingShell shell(session.address);
        EXPECT_TRUE(shell.printed("🔔 [Rep-Break] Notification permission granted"));
        Notifications::Content content;
        content.title = "Rep-Break";
        content.subtitle = "Claude Code in <b>R&D</b> is done";
        bool done = false;
        shell.notifications.add("agent-call", content,
                                [&done](const std::optional<std::string>&) { done = true; });
        // `done` is tested first, so dunstctl is not run until the reply to the post has come.
        ASSERT_TRUE(runEventsUntil([&] { return done && session.dunstctl({"count", "displayed"}) == "1"; }));
        // dunst's history holds closed notifications only, so this one is closed to make its text
        // readable.
        session.dunstctl({"close-all"});
        ASSERT_TRUE(runEventsUntil([&] { return session.dunstctl({"count", "history"}) == "1"; }));
        QString history = session.dunstctl({"history"});
        // Each special character is escaped once: "R&D" is sent as "R&amp;D", and "<b>" as
        // "&lt;b&gt;".
        QString sent = markup ? "Claude Code in &lt;b&gt;R&amp;D&lt;/b&gt; is done"
                              : "Claude Code in <b>R&D</b> is done";
        // The quotes on both sides make the match cover the whole value, so text added before or
        // after it would fail. The spacing around the colon is that of dunstctl's output.
        EXPECT_TRUE(history.contains("\"data\" : \"" + sent + "\"")) << history.toStdString();
    }
}

TEST(NotificationsOnDunst, TheSnoozeActionChosenInDunstsMenuSnoozes) {
    PrivateSession session(true);
    NotifyingShell shell(session.address);
    EXPECT_TRUE(shell.printed("🔔 [Rep-Break] Notification permission granted"));
    shell.trigger();
    // The menu offers the actions of notifications on screen, so it is opened only after this one
    // shows.
    ASSERT_TRUE(runEventsUntil([&] { return session.dunstctl({"count", "displayed"}) == "1"; }));
    // Makes dunst run the `pick` script; the chosen action then comes back over the bus as a
    // signal.
    session.dunstctl({"context"});
    EXPECT_TRUE(shell.printed("🔔 [Rep-Break] Notification action: snooze-1-hour"));
    EXPECT_TRUE(shell.printed("😴 [Rep-Break] Snoozed until 15:05"));
}

TEST(NotificationsOnDunst, AfterTheBusRestartsTheNextNotificationReachesTheNewServer) {
    PrivateSession session(true);
    NotifyingShell shell(session.address);
    EXPECT_TRUE(shell.printed("🔔 [Rep-Break] Notification permission granted"));
    shell.trigger();
    // The first post must be complete before the restart, so that the second entry below can come
    // only from the second trigger.
    ASSERT_TRUE(runEventsUntil([&] { return shell.notifications.delivered().size() == 1; }));

    session.restartBus();
    // While dunst came back, Qt's loop ran and saw the old bus's socket close.
    shell.trigger();
    // delivered() keeps the first entry across the restart and so reaches 2, while the new dunst,
    // which never saw the first, displays 1.
    ASSERT_TRUE(runEventsUntil([&] { return shell.notifications.delivered().size() == 2; }));
    EXPECT_TRUE(runEventsUntil([&] {
        return session.dunstctl({"count", "displayed"}) == "1";
    })) << session.dunstctl({"count", "displayed"}).toStdString();
    for (const auto& entry : shell.h.console.entries()) {
        EXPECT_EQ(entry.find("Failed to show notification"), std::string::npos) << entry;
    }
}

TEST(NotificationsOnDunst, WithoutAServerTheErrorsAreLoggedAndThePanelStillShows) {
    PrivateSession session(false);
    NotifyingShell shell(session.address);
    // The bus daemon's own answer to a call for a name that nobody owns and no service file can
    // start. printed() compares whole lines, so the wording has to match exactly.
    const std::string unknown =
        "org.freedesktop.DBus.Error.ServiceUnknown: The name org.freedesktop.Notifications was not provided "
        "by "
        "any .service files";
    EXPECT_TRUE(shell.printed("\u26A0\uFE0F [Rep-Break] Notification permission error: " + unknown));

    shell.trigger();
    EXPECT_TRUE(shell.printed("\u26A0\uFE0F [Rep-Break] Failed to show notification: " + unknown));
    EXPECT_TRUE(shell.printed("\u26A1\uFE0F [Rep-Break] Trainer panel activated (automatically)"));
    EXPECT_TRUE(shell.h.panel().isVisible.get());
}

//! Runs a command line tool on the session, with GSettings kept in a key file of the session's folder.
void runOn(PrivateSession& session, const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session.address);
    environment.insert("XDG_CONFIG_HOME", session.folder.path());
    environment.insert("GSETTINGS_BACKEND", "keyfile");
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A failed ASSERT returns from this function only; the calling test records the failure and
    // carries on.
    ASSERT_TRUE(tool.waitForFinished(5000)) << program.toStdString() << " did not run";
    ASSERT_EQ(tool.exitCode(), 0) << program.toStdString() << ": "
                                  << tool.readAllStandardError().toStdString();
}

// On before RepBreak starts: known by the first check, which comes as the user first enters an AI tool,
// at least the two seconds of Claude's load after the start, so the first wait pops nothing up.
TEST(DoNotDisturb, OnAtTheStartIsKnownByTheFirstCheck) {
    PrivateSession session(true);
    session.dunstctl({"set-paused", "true"});
    // Read back so that a pause that did not take fails here, not as a missing source below.
    ASSERT_EQ(session.dunstctl({"is-paused"}), "true");
    DesktopDoNotDisturb dnd(session.address);
    // Gives the replies time to arrive. The check after it is made once, without polling, because
    // the very first answer has to be right.
    runEventsFor(std::chrono::seconds(1));
    EXPECT_EQ(dnd.activeSource(), std::optional<std::string>("dunst"));
}

TEST(DoNotDisturb, DunstXfceAndGnomeEachTurnItOnAndOff) {
    PrivateSession session(true);
    // GSettings picks its backend once per process: the key file here, written by gsettings below.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // The same folder as in runOn(), so this process reads the key file that the gsettings tool
    // writes. The variables stay set for the rest of the process.
    qputenv("XDG_CONFIG_HOME", session.folder.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    DesktopDoNotDisturb dnd(session.address);
    // nullopt stands for off, a name for the source that is on. False means the expected state did
    // not come in time.
    auto becomes = [&](std::optional<std::string> expected) {
        return runEventsUntil([&] { return dnd.activeSource() == expected; });
    };
    QProcess xfconfd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session.address);
    environment.insert("XDG_CONFIG_HOME", session.folder.path());
    xfconfd.setProcessEnvironment(environment);
    xfconfd.start("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd", {});
    ASSERT_TRUE(xfconfd.waitForStarted(5000)) << "xfconfd is missing (package xfconf)";
    ASSERT_TRUE(runEventsUntil(
        [&] { return session.connection->interface()->isServiceRegistered("org.xfce.Xfconf").value(); }));
    // Sleeps without running Qt's loop; events that arrive meanwhile are handled in becomes().
    QThread::msleep(300);
    EXPECT_TRUE(becomes(std::nullopt));

    // `name` has to equal what activeSource() returns, as becomes() compares the two.
    struct Source {
        std::string name;
        QString program;
        QStringList on, off;
    };
    // Xfce's "on" creates the property with -n and -t, so "off" need only set it. GNOME's switch
    // is inverted: banners not shown means do not disturb is on.
    const Source sources[] = {
        {"dunst", "dunstctl", {"set-paused", "true"}, {"set-paused", "false"}},
        {"Xfce",
         "xfconf-query",
         {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n", "-t", "bool", "-s", "true"},
         {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-s", "false"}},
        {"GNOME",
         "gsettings",
         {"set", "org.gnome.desktop.notifications", "show-banners", "false"},
         {"set", "org.gnome.desktop.notifications", "show-banners", "true"}},
    };
    // dunst has to come first, as it is stopped for the others and not started again. Each source
    // is turned off before the next, so activeSource() has one candidate at a time.
    for (const auto& source : sources) {
        if (source.name != "dunst" && session.dunst.state() != QProcess::NotRunning) {
            // Xfce's switch belongs to xfce4-notifyd, which is no server dunst runs beside.
            session.dunst.terminate();
            session.dunst.waitForFinished(3000);
        }
        runOn(session, source.program, source.on);
        EXPECT_TRUE(becomes(source.name)) << source.name << ": " << dnd.activeSource().value_or("off");
        runOn(session, source.program, source.off);
        EXPECT_TRUE(becomes(std::nullopt)) << source.name << ": " << dnd.activeSource().value_or("off");
    }
    // Ended here because destroying a QProcess that still runs kills it with a warning.
    xfconfd.terminate();
    xfconfd.waitForFinished(3000);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to outlive the tests: their processes, bus connections and event waits rely on Qt's
    // application object.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
