#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/linux/mainloop/QtMainLoop.h"
#include "platform/linux/service/DBusServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"

namespace {

using namespace std::chrono_literals;

// The well-known name under which the service file, the client connections and the gdbus calls all
// find the service.
const QString serviceName = QStringLiteral(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix;
// Whole console entries as the tests compare them, including the warning sign and its variation
// selector, so a changed character fails the comparison.
const std::string interrupted = "\u26A0\uFE0F [XPC] Connection interrupted";
const std::string invalidated = "\u26A0\uFE0F [XPC] Connection invalidated, reconnecting...";
// The test passes this to its own executable and main compares against it, so both sides share the
// one constant.
const QString leaveMidRequest = QStringLiteral("--leave-mid-request");

// Runs the event loop instead of sleeping, so that late or surplus callbacks are delivered and a
// following check can show that nothing more came.
void settle() {
    runEventsFor(200ms);
}

// Every callback one request produced.
struct Answers {
    std::vector<double> cpu;
    std::vector<bool> running;
    std::vector<std::string> errors;
    // Adds replies and errors together, so a request answered by both a reply and an error counts
    // 2 and fails a check for exactly one.
    std::size_t count() const { return cpu.size() + running.size() + errors.size(); }
};

Answers ask(ProcessMonitorConnection& connection, bool cpuRequest) {
    Answers answers;
    auto proxy = connection.remoteObjectProxyWithErrorHandler(
        [&answers](const std::string& description) { answers.errors.push_back(description); });
    if (!proxy) {
        return answers;
    }
    if (cpuRequest) {
        proxy->getClaudeCPUUsage([&answers](double cpu) { answers.cpu.push_back(cpu); });
    } else {
        proxy->isClaudeRunning([&answers](bool running) { answers.running.push_back(running); });
    }
    runEventsUntil([&] { return answers.count() > 0; });
    settle();  // a second callback would show up here
    return answers;
}

double cpuOf(ProcessMonitorConnection& connection) {
    Answers answers = ask(connection, true);
    EXPECT_EQ(answers.count(), 1u);
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front();
    return answers.cpu.empty() ? -1.0 : answers.cpu.front();
}

//! The figure with the agents' patterns, through the application's own client.
double agentsCPUOf(ProcessMonitorConnection& connection, const std::vector<std::string>& patterns) {
    Answers answers;
    auto proxy = connection.remoteObjectProxyWithErrorHandler(
        [&answers](const std::string& description) { answers.errors.push_back(description); });
    proxy->getAgentsCPUUsage(patterns, [&answers](double cpu) { answers.cpu.push_back(cpu); });
    runEventsUntil([&] { return answers.count() > 0; });
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front();
    return answers.cpu.empty() ? -1.0 : answers.cpu.front();
}

std::optional<bool> runningOf(ProcessMonitorConnection& connection) {
    Answers answers = ask(connection, false);
    EXPECT_EQ(answers.count(), 1u);
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front();
    return answers.running.empty() ? std::nullopt : std::optional<bool>(answers.running.front());
}

// What the command line gets, for comparison with the client.
QString gdbus(const QStringList& arguments) {
    QProcess process;
    process.start("gdbus", QStringList{"call", "--session"} + arguments);
    // A timeout, a failed start and a non-zero exit all record a failure and return an empty
    // string, which the parsers below do not match.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        ADD_FAILURE() << "gdbus failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString gdbusService(const char* method) {
    return gdbus({"--dest", serviceName, "--object-path", ProcessMonitorNames::objectPath, "--method",
                  QString(ProcessMonitorNames::interfaceName) + "." + method});
}

// Parses the tuple gdbus prints: "(12.5,)" gives 12.5. The pattern is anchored at both ends, so an
// empty string or any other reply type fails the expectation and gives -1.0.
double gdbusCPU() {
    QString text = gdbusService(ProcessMonitorNames::getClaudeCPUUsage);
    auto match = QRegularExpression(R"(^\((\d+(?:\.\d+)?),\)$)").match(text);
    EXPECT_TRUE(match.hasMatch()) << text.toStdString();
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

// Returns the printed tuple unparsed, so tests compare with "(true,)" or "(false,)".
QString gdbusRunning() {
    return gdbusService(ProcessMonitorNames::isClaudeRunning);
}

// Addresses the bus daemon itself, not the service, so asking about the service neither starts it
// nor counts as a request to it.
QString busMethod(const QString& method, const QString& argument) {
    return gdbus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                  "org.freedesktop.DBus." + method, argument});
}

bool serviceHasOwner() {
    return busMethod("NameHasOwner", serviceName) == "(true,)";
}

// The daemon's reply "(uint32 1234,)" becomes 1234. When nobody owns the name there is no such
// reply, and the result is -1.
long servicePid() {
    auto match = QRegularExpression(R"(\(uint32 (\d+),\))")
                     .match(busMethod("GetConnectionUnixProcessID", serviceName));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Output lines of a command, without the trailing empty one.
QStringList linesOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The exit code is left out on purpose of the check: pgrep exits with 1 when it finds nothing,
    // and that must come back as an empty list. A program that cannot start fails here too.
    if (!process.waitForFinished(10000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// What would make the answers differ from the ones a test expects, other than the processes it starts:
// the ps lines the CPU pipeline counts and the processes pgrep -x claude finds.
QStringList claudeProcessesOfOthers(const QString& ownProgramDirectory) {
    QStringList found;
    for (const QString& line : linesOf("ps", {"aux"})) {
        // A busy process of this test is started by its full path, so its ps line contains the
        // directory and is passed over.
        if (line.contains(QRegularExpression("claude|anthropic")) && !line.contains(ownProgramDirectory)) {
            found.append(line);
        }
    }
    for (const QString& pid : linesOf("/usr/bin/pgrep", {"-x", "claude"})) {
        // pgrep gives only a pid, so the link to the executable tells whose process it is. A link
        // that cannot be read has an empty target, and the process then counts as foreign.
        if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
                 .symLinkTarget()
                 .startsWith(ownProgramDirectory)) {
            found.append("pid " + pid + " named claude");
        }
    }
    return found;
}

// A CPU loop under the given process name: a copy of the shell under that name. Killed and reaped when
// it goes, however the test ends; killed by the kernel when the test process dies without unwinding
// (a signal, ctest's timeout), so no stray claude outlives it.
class NamedBusyProcess {
  public:
    explicit NamedBusyProcess(const QString& program) {
        // Runs in the child between fork and exec, so it has to be set before start. The death
        // signal stays set across the exec of the copied shell.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The colon is a shell builtin, so the loop starts no further processes and the CPU time
        // adds up under this one name.
        process.start(program, {"-c", "while :; do :; done"});
    }
    NamedBusyProcess(const NamedBusyProcess&) = delete;
    NamedBusyProcess& operator=(const NamedBusyProcess&) = delete;
    ~NamedBusyProcess() { stop(); }

    bool started() { return process.waitForStarted(5000); }
    // May be called again after the process has ended, as when a test stops it and the destructor
    // follows. Waiting after the kill reaps the child, so no zombie keeps the name visible to
    // pgrep.
    void stop() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

  private:
    QProcess process;
};

// Gone, or a zombie that nobody reaped yet (as under an init that reaps only its own children).
bool hasExited(long pid) {
    // The service is no child of this process, so waitpid cannot tell; /proc can.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    QByteArray fields = stat.readAll();
    // For "1234 (loadscout) Z 1" the last parenthesis is followed by a space and then the state
    // letter, hence end + 2. Searching from the end keeps a name that itself contains a
    // parenthesis from shifting the field.
    qsizetype end = fields.lastIndexOf(')');  // the name in parentheses may hold anything
    return end >= 0 && fields.mid(end + 2, 1) == "Z";
}

// A stand-in claude of a given shape: the differential test's member program under the name claude,
// its load from the environment (MEMBER_LOAD per mille, MEMBER_PERIOD ms; SIGUSR1 makes it a whole core).
class LoadShape {
  public:
    LoadShape(const QString& program, const QStringList& environment) {
        QProcessEnvironment variables;
        for (const QString& each : environment) {
            variables.insert(each.section(u'=', 0, 0), each.section(u'=', 1));
        }
        process.setProcessEnvironment(variables);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, {});
    }
    LoadShape(const LoadShape&) = delete;
    LoadShape& operator=(const LoadShape&) = delete;
    ~LoadShape() {
        process.kill();
        process.waitForFinished(5000);
    }

    bool started() { return process.waitForStarted(5000); }
    void signal(int number) { ::kill(static_cast<pid_t>(process.processId()), number); }
    void kill() {
        process.kill();
        process.waitForFinished(5000);
    }
    //! The CPU time the kernel counts for it, in seconds.
    double cpuSeconds() const {
        clockid_t clock{};
        timespec spent{};
        if (::clock_getcpuclockid(static_cast<pid_t>(process.processId()), &clock) != 0 ||
            ::clock_gettime(clock, &spent) != 0) {
            return 0.0;
        }
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    }

  private:
    QProcess process;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One answer, as a client that asks at its own pace gets it: no wait after it.
double cpuNow(ProcessMonitorConnection& connection) {
    std::optional<double> answer;
    auto proxy = connection.remoteObjectProxyWithErrorHandler([&](const std::string& error) {
        ADD_FAILURE() << error;
        answer = -1.0;
    });
    proxy->getClaudeCPUUsage([&](double cpu) { answer = cpu; });
    EXPECT_TRUE(runEventsUntil([&] { return answer.has_value(); }, 5s));
    return answer.value_or(-1.0);
}

// When a request went out, after some instant, and what it got.
struct Answer {
    double sentAfter;
    double cpu;
};

// Asks once a second, as RepBreak does, for the given time; each answer with when it was asked.
std::vector<Answer> askEverySecond(ProcessMonitorConnection& connection, double seconds,
                                   Clock::time_point since) {
    std::vector<Answer> answers;
    auto next = Clock::now();
    for (auto end = next + std::chrono::duration_cast<Clock::duration>(Seconds(seconds)); next < end;
         next += 1s) {
        runEventsUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::max(Clock::duration::zero(), next - Clock::now())));
        double sent = secondsSince(since);
        answers.push_back(Answer{sent, cpuNow(connection)});
    }
    return answers;
}

std::string listed(const std::vector<Answer>& answers) {
    std::string text;
    for (const Answer& each : answers) {
        text += QStringLiteral(" %1 s: %2 %")
                    .arg(each.sentAfter, 0, 'f', 2)
                    .arg(each.cpu, 0, 'f', 1)
                    .toStdString();
    }
    return text;
}

class LoadScoutBusTest : public testing::Test {
  protected:
    // A fatal failure here skips the test body, but TearDown still runs, so that has to cope with
    // a client and a bus that were never created.
    void SetUp() override {
        // An invalid directory has an empty path, and every string contains the empty string, so
        // the search for foreign processes would then pass over all of them.
        ASSERT_TRUE(programs.isValid());
        QStringList others = claudeProcessesOfOthers(programs.path());
        ASSERT_TRUE(others.isEmpty())
            << "These processes, which this test did not start, change what LoadScout answers about "
               "claude; run the test in a PID namespace of its own (tests/support/own-pid-namespace.sh, "
               "as ctest does):\n"
            << others.join(u'\n').toStdString();
    }

    void TearDown() override {
        client.reset();
        connections.clear();
        settle();
        busy.clear();
        shapes.clear();
        EXPECT_EQ(linesOf("/usr/bin/pgrep", {"-f", programs.path()}), QStringList{})
            << "a process this test started is still there";
        bus.reset();
    }

    // Without a directory, a service file naming the given program is written into the fixture's
    // own one. With a directory, the service files already there are used and the program argument
    // is ignored.
    void startBus(const QString& loadscout, const QString& directory = {}) {
        QString services = directory.isEmpty() ? serviceDirectory.path() : directory;
        if (directory.isEmpty()) {
            ASSERT_TRUE(PrivateSessionBus::writeServiceFile(services, serviceName, loadscout));
        }
        bus = std::make_unique<PrivateSessionBus>(services);
        ASSERT_TRUE(bus->start()) << bus->error().toStdString();
    }

    ProcessMonitorConnection& connect() {
        connections.push_back(connector.connect(serviceName.toStdString()));
        connections.back()->resume();
        return *connections.back();
    }

    // A CPU loop whose process name is the given one: a copy of the shell under that name.
    void startBusy(const QString& name) {
        // The kernel takes the process name from the file name that is executed, so the copy's
        // name is what pgrep -x sees. QFile::copy refuses an existing target, so a test can use
        // each name once.
        QString program = programs.filePath(name);
        ASSERT_TRUE(QFile::copy("/bin/sh", program));
        busy.push_back(std::make_unique<NamedBusyProcess>(program));
        ASSERT_TRUE(busy.back()->started());
        // A started process is not yet proof of its name; this confirms it with the tool and the
        // kind of match the tests depend on.
        QProcess pgrep;
        pgrep.start("/usr/bin/pgrep", {"-x", name});
        ASSERT_TRUE(pgrep.waitForFinished(5000));
        ASSERT_EQ(pgrep.exitCode(), 0) << "pgrep does not see " << name.toStdString();
        settle();  // so that ps has CPU time to show
    }

    LoadShape& startShape(const QStringList& environment, const QString& name = "claude") {
        QString program = programs.filePath(name);
        if (!QFile::exists(program)) {
            EXPECT_TRUE(QFile::copy(MEMBER_PATH, program));
            QFile::setPermissions(program, QFile::permissions(MEMBER_PATH));
        }
        shapes.push_back(std::make_unique<LoadShape>(program, environment));
        EXPECT_TRUE(shapes.back()->started());
        return *shapes.back();
    }

    QTemporaryDir serviceDirectory;
    QTemporaryDir programs;
    std::vector<std::unique_ptr<LoadShape>> shapes;
    std::unique_ptr<PrivateSessionBus> bus;
    std::vector<std::unique_ptr<NamedBusyProcess>> busy;
    DBusServiceConnector connector;
    std::vector<std::shared_ptr<ProcessMonitorConnection>> connections;
    QtMainLoop loop;
    RecordingConsole console;
    // Declared after the loop, the console and the connector it is created with, so it is
    // destroyed before them.
    std::shared_ptr<ProcessMonitorClient> client;
};

TEST_F(LoadScoutBusTest, TheBusStartsTheServiceByNameForTheFirstRequest) {
    startBus(LOADSCOUT_PATH);
    EXPECT_FALSE(serviceHasOwner());
    ProcessMonitorConnection& connection = connect();
    EXPECT_EQ(cpuOf(connection), 0.0);
    EXPECT_EQ(runningOf(connection), false);
    EXPECT_TRUE(serviceHasOwner());
    EXPECT_EQ(gdbusCPU(), 0.0);
    EXPECT_EQ(gdbusRunning(), "(false,)");
    EXPECT_TRUE(console.entries().empty());
}

TEST_F(LoadScoutBusTest, ABusyProcessNamedClaudeShowsItsLoadAndRuns) {
    startBus(LOADSCOUT_PATH);
    startBusy("claude");
    ProcessMonitorConnection& connection = connect();
    EXPECT_GT(cpuOf(connection), 0.0);
    EXPECT_EQ(runningOf(connection), true);
    EXPECT_GT(gdbusCPU(), 0.0);
    EXPECT_EQ(gdbusRunning(), "(true,)");
}

TEST_F(LoadScoutBusTest, OnlyTheExactNameClaudeRunsWhileTheLoadFollowsTheProcessLines) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    // claude-code's ps line names claude; Claude's does not (the match is case-sensitive).
    for (auto [name, loaded] : {std::pair{"claude-code", true}, std::pair{"Claude", false}}) {
        SCOPED_TRACE(name);
        startBusy(name);
        EXPECT_EQ(runningOf(connection), false);
        EXPECT_EQ(gdbusRunning(), "(false,)");
        EXPECT_EQ(cpuOf(connection) > 0.0, loaded);
        EXPECT_EQ(gdbusCPU() > 0.0, loaded);
        busy.back()->stop();
        runEventsFor(3s);  // the figure covers the last two seconds
    }
}

// Another agent's process counts only with its pattern, matched in the ps line as claude is; Claude's
// figure alone stays as it was, before and after.
TEST_F(LoadScoutBusTest, AnAgentOfAPatternCountsOnlyWithItsPattern) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    startBusy("aider-chat");
    EXPECT_EQ(cpuOf(connection), 0.0);
    agentsCPUOf(connection, {"aider", "opencode"});  // the window starts afresh with a new list
    runEventsFor(1s);
    EXPECT_GT(agentsCPUOf(connection, {"aider", "opencode"}), 0.0);
    EXPECT_EQ(agentsCPUOf(connection, {"goose", "Aider"}), 0.0);  // case-sensitive, as claude's
    QString text =
        gdbus({"--dest", serviceName, "--object-path", ProcessMonitorNames::objectPath, "--method",
               QString(ProcessMonitorNames::interfaceName) + "." + ProcessMonitorNames::getAgentsCPUUsage,
               "['aider']"});
    EXPECT_TRUE(text.startsWith("(")) << text.toStdString();
    EXPECT_GT(text.mid(1).section(',', 0, 0).toDouble(), 0.0) << text.toStdString();
    EXPECT_EQ(cpuOf(connection), 0.0);
}

// The figure is the use of the last seconds, not the lifetime's share that ps prints.
TEST_F(LoadScoutBusTest, ABusyClaudeStoppedFallsUnderFivePercentWithinThreeSecondsAndUnderOneWithinFive) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    LoadShape& claude = startShape({"MEMBER_LOAD=1000"});
    auto start = Clock::now();
    std::vector<Answer> busy = askEverySecond(connection, 5.0, start);
    EXPECT_GE(busy.back().cpu, 50.0) << listed(busy);
    claude.signal(SIGSTOP);
    auto stopped = Clock::now();
    std::vector<Answer> after = askEverySecond(connection, 7.0, stopped);
    std::printf("busy:%s\nstopped:%s\n", listed(busy).c_str(), listed(after).c_str());
    for (const Answer& each : after) {
        if (each.sentAfter >= 3.0) {
            EXPECT_LT(each.cpu, 5.0) << listed(after);
        }
        if (each.sentAfter >= 5.0) {
            EXPECT_LT(each.cpu, 1.0) << listed(after);
        }
    }
}

TEST_F(LoadScoutBusTest, AClaudeIdleForAMinuteReadsAtLeastHalfACoreWithinTwoSecondsOfItsBurst) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    LoadShape& claude = startShape({"MEMBER_LOAD=0"});
    std::vector<Answer> idle = askEverySecond(connection, 60.0, Clock::now());
    EXPECT_LT(std::max_element(idle.begin(), idle.end(), [](auto& a, auto& b) { return a.cpu < b.cpu; })->cpu,
              1.0)
        << listed(idle);
    claude.signal(SIGUSR1);
    auto burst = Clock::now();
    std::vector<Answer> busy = askEverySecond(connection, 5.0, burst);
    std::printf("burst:%s\n", listed(busy).c_str());
    for (const Answer& each : busy) {
        if (each.sentAfter >= 2.0) {
            EXPECT_GE(each.cpu, 50.0) << listed(busy);
        }
    }
}

TEST_F(LoadScoutBusTest, ASteadyQuarterDutyCycleReadsTwentyFiveFromFourPercent) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    // Its threads are no processes of their own, also when they start once it is known.
    LoadShape& claude = startShape({"MEMBER_LOAD=250", "MEMBER_PERIOD=100", "MEMBER_THREAD=4000"});
    askEverySecond(connection, 3.0, Clock::now());
    double cpuBefore = claude.cpuSeconds();
    auto start = Clock::now();
    std::vector<Answer> answers = askEverySecond(connection, 10.0, start);
    double kernel = (claude.cpuSeconds() - cpuBefore) / secondsSince(start) * 100.0;
    std::printf("25 %% duty cycle:%s; the kernel's count over them: %.1f %%\n", listed(answers).c_str(),
                kernel);
    for (const Answer& each : answers) {
        EXPECT_NEAR(each.cpu, 25.0, 4.0) << listed(answers);
    }
}

// Counted from its start, also before the read that first saw it; once it is gone, up to the last read
// that saw it.
TEST_F(LoadScoutBusTest, AProcessThatStartsOrExitsWithinTheWindowCountsForThePartItRan) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    auto start = Clock::now();
    EXPECT_EQ(cpuNow(connection), 0.0);
    runEventsFor(300ms);
    LoadShape& claude = startShape({"MEMBER_LOAD=1000"});
    runEventsUntil([] { return false; },
                   std::chrono::milliseconds(1000 - static_cast<int>(secondsSince(start) * 1000)));
    double ranFirst = claude.cpuSeconds();
    double first = cpuNow(connection);  // its whole life lies within the second since the first read
    runEventsUntil([] { return false; },
                   std::chrono::milliseconds(2000 - static_cast<int>(secondsSince(start) * 1000)));
    double ranSecond = claude.cpuSeconds();
    double second = cpuNow(connection);
    runEventsFor(500ms);
    claude.kill();
    runEventsUntil([] { return false; },
                   std::chrono::milliseconds(3000 - static_cast<int>(secondsSince(start) * 1000)));
    double gone = cpuNow(connection);  // 1 to 3 s: what it ran from 1 s to the read at 2 s
    std::printf(
        "started: %.1f %% (kernel %.1f %%), %.1f %% (kernel %.1f %%); gone: %.1f %% (kernel to the last read "
        "%.1f %%)\n",
        first, ranFirst * 100, second, ranSecond / 2 * 100, gone, (ranSecond - ranFirst) / 2 * 100);
    EXPECT_NEAR(first, ranFirst * 100.0, 6.0);
    EXPECT_NEAR(second, ranSecond / 2.0 * 100.0, 6.0);
    EXPECT_NEAR(gone, (ranSecond - ranFirst) / 2.0 * 100.0, 6.0);
    EXPECT_GT(first, 10.0);
}

// A known process's line is read again while it runs: one that takes a title naming claude counts from
// the read that finds it, at most two seconds after.
TEST_F(LoadScoutBusTest, AProcessThatTakesATitleNamingClaudeCountsWithinTwoSeconds) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    startShape({"MEMBER_LOAD=1000", "MEMBER_RETITLE=4000:claude"}, "worker");
    // Retitled by a thread of its own while its main thread sleeps.
    startShape({"MEMBER_LOAD=1000", "MEMBER_RETITLE=4000:claude", "MEMBER_WORKER=1"}, "worker");
    auto start = Clock::now();
    std::vector<Answer> answers = askEverySecond(connection, 10.0, start);
    std::printf("both retitled at 4 s:%s\n", listed(answers).c_str());
    for (const Answer& each : answers) {
        if (each.sentAfter < 3.9) {
            EXPECT_EQ(each.cpu, 0.0) << listed(answers);
        }
        // Both seen by 6 s: a second of the use of each counted after that, and two seconds at 8 s.
        if (each.sentAfter >= 7.0) {
            EXPECT_GE(each.cpu, 80.0) << listed(answers);
        }
        if (each.sentAfter >= 8.0) {
            EXPECT_GE(each.cpu, 150.0) << listed(answers);
        }
    }
}

TEST_F(LoadScoutBusTest, AStoppedClaudeAndAZombieReadZero) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    // A child that keeps a core busy for 2 s and then is left unreaped, and a parent that sleeps.
    startShape({"MEMBER_ZOMBIE=1", "MEMBER_ZOMBIE_BUSY=2000"});
    LoadShape& stopped = startShape({"MEMBER_LOAD=1000"});
    runEventsFor(500ms);
    stopped.signal(SIGSTOP);
    auto start = Clock::now();
    std::vector<Answer> answers = askEverySecond(connection, 7.0, start);
    std::printf("zombie and stopped:%s\n", listed(answers).c_str());
    EXPECT_GT(answers.front().cpu, 10.0) << listed(answers);  // the child is busy, on a loaded machine too
    for (const Answer& each : answers) {
        if (each.sentAfter >= 5.0) {  // the child is a zombie from 2 s on
            EXPECT_EQ(each.cpu, 0.0) << listed(answers);
        }
    }
}

// The first call after the service starts, and one after clients kept quiet for a while, read twice
// half a second apart: what the processes use now, answered well within the time limit.
TEST_F(LoadScoutBusTest, TheFirstCallAndOneAfterAQuietSpellGiveTheUseOfNow) {
    startBus(LOADSCOUT_PATH);
    LoadShape& claude = startShape({"MEMBER_LOAD=1000"});
    runEventsFor(3s);
    claude.signal(SIGSTOP);
    ProcessMonitorConnection& connection = connect();
    auto asked = Clock::now();
    double first = cpuNow(connection);  // busy all its life until now: ps would print about 100
    double firstSeconds = secondsSince(asked);
    EXPECT_LT(first, 5.0);
    EXPECT_LT(firstSeconds, 2.0);

    claude.signal(SIGCONT);
    runEventsFor(6s);
    asked = Clock::now();
    double resumed = cpuNow(connection);
    double resumedSeconds = secondsSince(asked);
    EXPECT_GE(resumed, 50.0);
    EXPECT_LT(resumedSeconds, 2.0);

    claude.signal(SIGSTOP);
    runEventsFor(6s);
    double quiet = cpuNow(connection);  // busy for most of the six seconds before
    EXPECT_LT(quiet, 5.0);
    std::printf("first %.1f %% in %.2f s; after 6 s busy %.1f %% in %.2f s; after 6 s stopped %.1f %%\n",
                first, firstSeconds, resumed, resumedSeconds, quiet);
}

TEST_F(LoadScoutBusTest, TwoClientsAtOnceAreEachAnsweredEveryRequest) {
    startBus(LOADSCOUT_PATH);
    startBusy("claude");
    ProcessMonitorConnection& first = connect();
    ProcessMonitorConnection& second = connect();
    std::vector<Answers> answers(2);
    std::vector<std::shared_ptr<ProcessMonitorProtocol>> proxies;
    for (std::size_t i = 0; i < 2; ++i) {
        ProcessMonitorConnection& connection = i == 0 ? first : second;
        proxies.push_back(connection.remoteObjectProxyWithErrorHandler(
            [&answers, i](const std::string& description) { answers[i].errors.push_back(description); }));
    }
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < 2; ++i) {
            proxies[i]->getClaudeCPUUsage([&answers, i](double cpu) { answers[i].cpu.push_back(cpu); });
            proxies[i]->isClaudeRunning(
                [&answers, i](bool running) { answers[i].running.push_back(running); });
        }
    }
    ASSERT_TRUE(runEventsUntil([&] { return answers[0].count() == 6 && answers[1].count() == 6; }));
    settle();
    for (const Answers& client : answers) {
        EXPECT_TRUE(client.errors.empty());
        ASSERT_EQ(client.cpu.size(), 3u);
        EXPECT_TRUE(std::all_of(client.cpu.begin(), client.cpu.end(), [](double cpu) { return cpu > 0.0; }));
        EXPECT_EQ(client.running, std::vector<bool>(3, true));
    }
}

TEST_F(LoadScoutBusTest, ManyClientsAtOnceShareABoundedSetOfWorkersAndAreAllAnswered) {
    startBus(LOADSCOUT_PATH);
    const std::size_t clientCount = 12;
    std::vector<Answers> answers(clientCount);
    std::vector<std::shared_ptr<ProcessMonitorProtocol>> proxies;
    for (std::size_t i = 0; i < clientCount; ++i) {
        proxies.push_back(connect().remoteObjectProxyWithErrorHandler(
            [&answers, i](const std::string& description) { answers[i].errors.push_back(description); }));
    }
    for (std::size_t i = 0; i < clientCount; ++i) {
        proxies[i]->getClaudeCPUUsage([&answers, i](double cpu) { answers[i].cpu.push_back(cpu); });
        proxies[i]->isClaudeRunning([&answers, i](bool running) { answers[i].running.push_back(running); });
    }
    ASSERT_TRUE(runEventsUntil(
        [&] { return std::all_of(answers.begin(), answers.end(), [](auto& a) { return a.count() == 2; }); }));
    settle();
    for (const Answers& client : answers) {
        EXPECT_TRUE(client.errors.empty());
        EXPECT_EQ(client.cpu, std::vector<double>{0.0});
        EXPECT_EQ(client.running, std::vector<bool>{false});
    }
    // The clients are all still connected: the bus thread and the one that measures, no more.
    QFile status(QStringLiteral("/proc/%1/status").arg(servicePid()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    // The kernel writes a line such as "Threads:", a tab and "2". The newlines in the pattern tie
    // it to that whole line.
    auto threads = QRegularExpression(R"(\nThreads:\s+(\d+)\n)").match(QString::fromLatin1(status.readAll()));
    ASSERT_TRUE(threads.hasMatch());
    // Twelve clients are connected at this point, so a thread for each of them would give at least
    // 12.
    EXPECT_EQ(threads.captured(1).toInt(), 2);
}

// Eight clients with long queues of calls and a ninth with one: the ninth is answered long before the
// others' queues run dry, and everyone gets every answer.
TEST_F(LoadScoutBusTest, AClientBehindLongQueuesOfOthersIsAnsweredInTurn) {
    startBus(LOADSCOUT_PATH);
    const std::size_t flooders = 8;
    // Eight clients with 500 calls each put 4000 calls ahead of the ninth client's single one.
    const std::size_t queued = 500;
    std::vector<Answers> answers(flooders + 1);
    std::vector<std::shared_ptr<ProcessMonitorProtocol>> proxies;
    for (std::size_t i = 0; i <= flooders; ++i) {
        proxies.push_back(connect().remoteObjectProxyWithErrorHandler(
            [&answers, i](const std::string& description) { answers[i].errors.push_back(description); }));
    }
    EXPECT_EQ(cpuOf(connect()), 0.0);  // started, so that no call waits for the activation
    // Held while the calls go out, so that all of them wait at the service when it goes on.
    long service = servicePid();
    // A process cannot catch or ignore SIGSTOP, so no call is answered until SIGCONT.
    ASSERT_EQ(::kill(static_cast<pid_t>(service), SIGSTOP), 0);
    for (std::size_t i = 0; i < flooders; ++i) {
        for (std::size_t call = 0; call < queued; ++call) {
            proxies[i]->getClaudeCPUUsage([&answers, i](double cpu) { answers[i].cpu.push_back(cpu); });
        }
    }
    Answers& ninth = answers.back();
    std::vector<std::size_t> othersWhenAnswered;
    // The ninth client's reply takes a snapshot of how far the others are at that moment; checked
    // only at the end, their counts would all be 500.
    proxies.back()->isClaudeRunning([&](bool running) {
        ninth.running.push_back(running);
        for (std::size_t i = 0; i < flooders; ++i) {
            othersWhenAnswered.push_back(answers[i].count());
        }
    });
    // The predicate never holds, so this runs the loop for the full second in which the calls
    // leave this process.
    runEventsUntil([] { return false; }, 1s);
    ASSERT_EQ(::kill(static_cast<pid_t>(service), SIGCONT), 0);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            // Waits for the eight flooding clients and leaves out the last element; the ninth
            // client's answer is checked afterwards.
            return std::all_of(answers.begin(), answers.end() - 1,
                               [&](auto& a) { return a.count() == queued; });
        },
        60s));
    settle();
    EXPECT_EQ(ninth.running, std::vector<bool>{false});
    EXPECT_EQ(ninth.errors, std::vector<std::string>{});
    for (std::size_t i = 0; i < flooders; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].errors.size(), 0u) << answers[i].errors.front();
        EXPECT_EQ(std::count(answers[i].cpu.begin(), answers[i].cpu.end(), 0.0), queued);
        // The snapshot is empty if the ninth reply never came, and the indexing below would then
        // read past its end.
        ASSERT_EQ(othersWhenAnswered.size(), flooders);
        // Served in order of arrival, the ninth would come after all 4000 calls and find 500
        // answers at each client. Taking turns it finds a few, so the limit of 250 leaves wide
        // room for timing.
        EXPECT_LT(othersWhenAnswered[i], queued / 2);
    }
}

// Clients that come, ask and go while others wait for answers: the service stays, the others get every
// reply, and it still exits when idle.
TEST_F(LoadScoutBusTest, ClientsLeavingMidRequestCostTheOthersNothing) {
    startBus(LOADSCOUT_QUICK_IDLE_PATH);
    const std::size_t stayingCount = 3;
    const int rounds = 12;
    std::vector<Answers> answers(stayingCount);
    std::vector<std::shared_ptr<ProcessMonitorProtocol>> proxies;
    for (std::size_t i = 0; i < stayingCount; ++i) {
        proxies.push_back(connect().remoteObjectProxyWithErrorHandler(
            [&answers, i](const std::string& description) { answers[i].errors.push_back(description); }));
    }
    // Starts the service through a further connection, so that there is a pid to compare with at
    // the end.
    EXPECT_EQ(cpuOf(connect()), 0.0);
    long service = servicePid();
    // With -1 the file under /proc would not exist, and hasExited would report an exit at once.
    ASSERT_GT(service, 0);

    auto lastRequest = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < stayingCount; ++i) {
            proxies[i]->getClaudeCPUUsage([&answers, i](double cpu) { answers[i].cpu.push_back(cpu); });
            proxies[i]->isClaudeRunning(
                [&answers, i](bool running) { answers[i].running.push_back(running); });
        }
        lastRequest = std::chrono::steady_clock::now();  // its calls reach the service after this
        QProcess leaving;
        // Starts this same executable again; main recognises the argument and acts as the leaving
        // client instead of running the tests.
        leaving.start(QCoreApplication::applicationFilePath(), {leaveMidRequest});
        ASSERT_TRUE(leaving.waitForFinished(10000));
        EXPECT_EQ(leaving.exitCode(), 0) << "the leaving client got no answer";
    }
    ASSERT_TRUE(runEventsUntil(
        [&] {
            // Twelve rounds of two requests make 24 answers for each staying client.
            return std::all_of(answers.begin(), answers.end(),
                               [&](auto& a) { return a.count() == 2 * static_cast<std::size_t>(rounds); });
        },
        30s));
    for (const Answers& client : answers) {
        EXPECT_EQ(client.errors, std::vector<std::string>{});
        EXPECT_EQ(client.cpu, std::vector<double>(rounds, 0.0));
        EXPECT_EQ(client.running, std::vector<bool>(rounds, false));
    }
    // The same pid shows that the service was not lost and silently activated again in between,
    // which the answers alone would not reveal.
    EXPECT_EQ(servicePid(), service);

    // The two-second idle spell counts from the last request, whatever the leaving clients left behind.
    ASSERT_TRUE(runEventsUntil([&] { return hasExited(service); }, 6s)) << "it did not exit when idle";
    // The time was taken before the last leaving client started, so it is never later than the
    // last request. The limit lies half a second below the idle spell to leave room for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - lastRequest, 1500ms);
}

TEST_F(LoadScoutBusTest, AKilledServiceInterruptsTheClientAndTheNextRequestStartsItAgain) {
    startBus(LOADSCOUT_PATH);
    client = ProcessMonitorClient::create({loop, console, connector}, serviceName.toStdString());
    ASSERT_TRUE(client->connection());
    EXPECT_EQ(cpuOf(*client->connection()), 0.0);
    long first = servicePid();
    // Fatal because kill takes -1 to mean all processes the caller may signal.
    ASSERT_GT(first, 0);

    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
    ASSERT_TRUE(runEventsUntil([&] { return !console.entries().empty(); }));
    settle();
    // Comparing the whole list shows that the interruption was logged exactly once and that no
    // invalidation was logged with it.
    EXPECT_EQ(console.entries(), std::vector<std::string>{interrupted});

    ASSERT_TRUE(client->connection());  // interruption keeps the connection
    EXPECT_EQ(cpuOf(*client->connection()), 0.0);
    long second = servicePid();
    EXPECT_GT(second, 0);
    // A different pid shows that the answer came from a newly activated process.
    EXPECT_NE(second, first);
}

TEST_F(LoadScoutBusTest, TheBusGoingAwayInvalidatesAndTheClientConnectsAgainASecondLater) {
    startBus(LOADSCOUT_PATH);
    client = ProcessMonitorClient::create({loop, console, connector}, serviceName.toStdString());
    ASSERT_TRUE(client->connection());
    EXPECT_EQ(cpuOf(*client->connection()), 0.0);

    // The session bus restarts on its socket, well within the second before the client tries again.
    ASSERT_TRUE(bus->restart()) << bus->error().toStdString();
    // Waits for the moment without a connection; otherwise the next wait could be met by the old
    // one.
    ASSERT_TRUE(runEventsUntil([&] { return !client->connection(); }));
    EXPECT_EQ(console.entries(), std::vector<std::string>{invalidated});

    ASSERT_TRUE(runEventsUntil([&] { return client->connection() != nullptr; }, 5s));
    EXPECT_EQ(cpuOf(*client->connection()), 0.0);
    // The list is unchanged, so connecting again logged nothing further and did not go through a
    // second invalidation.
    EXPECT_EQ(console.entries(), std::vector<std::string>{invalidated});
}

TEST_F(LoadScoutBusTest, ACallInFlightWhenTheBusGoesGetsOneErrorAndNoReply) {
    startBus(LOADSCOUT_PATH);
    ProcessMonitorConnection& connection = connect();
    EXPECT_EQ(cpuOf(connection), 0.0);
    long service = servicePid();
    ASSERT_GT(service, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(service), SIGSTOP), 0);  // so the call waits at the service

    Answers answers;
    auto proxy = connection.remoteObjectProxyWithErrorHandler(
        [&answers](const std::string& description) { answers.errors.push_back(description); });
    proxy->getClaudeCPUUsage([&answers](double cpu) { answers.cpu.push_back(cpu); });
    settle();
    EXPECT_EQ(answers.count(), 0u);
    bus->stop();
    ::kill(static_cast<pid_t>(service), SIGKILL);
    ASSERT_TRUE(runEventsUntil([&] { return answers.count() > 0; }));
    settle();
    EXPECT_EQ(answers.cpu.size(), 0u);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(answers.errors.front().rfind("org.freedesktop.DBus.Error.", 0), 0u) << answers.errors.front();
}

TEST_F(LoadScoutBusTest, EachNewConnectionReadsTheSessionBusAddressAfresh) {
    startBus(LOADSCOUT_PATH);
    EXPECT_EQ(cpuOf(connect()), 0.0);
    QTemporaryDir otherServices;
    ASSERT_TRUE(PrivateSessionBus::writeServiceFile(otherServices.path(), serviceName, LOADSCOUT_PATH));
    PrivateSessionBus other(otherServices.path());
    ASSERT_TRUE(other.start()) << other.error().toStdString();
    // With the first bus gone, a connection that still used its address could not deliver the 0.0
    // expected next.
    bus.reset();
    EXPECT_EQ(cpuOf(connect()), 0.0);
    EXPECT_TRUE(serviceHasOwner());  // activated on the other bus, the one the address names now
}

TEST_F(LoadScoutBusTest, AnIdleServiceExitsAndTheNextRequestStartsItAgain) {
    startBus(LOADSCOUT_QUICK_IDLE_PATH);
    ProcessMonitorConnection& connection = connect();
    EXPECT_EQ(cpuOf(connection), 0.0);
    long first = servicePid();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(runEventsUntil([] { return !serviceHasOwner(); }));
    ASSERT_TRUE(runEventsUntil([&] { return hasExited(first); })) << "it did not exit";
    EXPECT_EQ(cpuOf(connection), 0.0);
    EXPECT_NE(servicePid(), first);
}

TEST_F(LoadScoutBusTest, TheInstalledBundleIsActivatedFromItsOwnServiceDirectory) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // Installs the build into a temporary prefix, so the test sees the files and paths a user
    // would get.
    install.start(CMAKE_COMMAND_PATH, {"--install", REPBREAK_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    QString installed = prefix.filePath("libexec/repbreak/loadscout");
    QFile serviceFile(prefix.filePath("share/dbus-1/services/" + serviceName + ".service"));
    ASSERT_TRUE(serviceFile.open(QIODevice::ReadOnly));
    // The newlines on both sides make this match a whole line, so a longer path or added arguments
    // would fail.
    EXPECT_TRUE(serviceFile.readAll().contains(("\nExec=" + installed + "\n").toUtf8()));
    EXPECT_TRUE(QFile::exists(prefix.filePath("share/repbreak/Info.ini")));
    EXPECT_TRUE(QFile::exists(prefix.filePath("share/applications/" REPBREAK_BUNDLE_IDENTIFIER ".desktop")));

    startBus({}, prefix.filePath("share/dbus-1/services"));
    EXPECT_EQ(gdbusCPU(), 0.0);
    EXPECT_EQ(gdbusRunning(), "(false,)");
    // The link under /proc names the running executable, which shows that the installed copy
    // answered and not the one in the build tree.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(servicePid())).symLinkTarget(), installed);
}

// A client of its own process: sends calls, waits for the first answer and exits with the rest pending.
int leaveWithCallsPending() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::vector<QDBusPendingCall> calls;
    // Eight calls, alternating between the two methods, so four of each are queued when the first
    // answer comes.
    for (int call = 0; call < 8; ++call) {
        const char* method =
            call % 2 == 0 ? ProcessMonitorNames::getClaudeCPUUsage : ProcessMonitorNames::isClaudeRunning;
        calls.push_back(bus.asyncCall(QDBusMessage::createMethodCall(
            serviceName, ProcessMonitorNames::objectPath, ProcessMonitorNames::interfaceName, method)));
    }
    // Waiting for one answer makes sure the service is already working on the queue. _exit then
    // ends the process without destructors, and the kernel closes its connection with up to seven
    // calls pending.
    bool answered = runEventsUntil([&] { return calls.front().isFinished(); });
    ::_exit(answered ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before both roles, since the event loop and the path of the executable need the
    // application object.
    QCoreApplication application(argc, argv);
    // Decided before GoogleTest sees the arguments, so the leaving client runs no tests and its
    // exit code tells just whether it was answered.
    if (argc == 2 && argv[1] == leaveMidRequest) {
        return leaveWithCallsPending();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
