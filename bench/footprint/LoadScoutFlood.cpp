// What a flood of departing clients costs an ordinary client of LoadScout and what it leaves in
// LoadScout's memory: a hundred connections each write 500 calls and hang up 50 ms later, while a client
// asks every 100 ms with a busy claude running. Each round on a fresh private bus.
// Usage: bench_loadscout_flood [rounds] [loadscout] [linger-ms]
//        (3 rounds, the built LoadScout and 50 ms by default; a linger past the 12 s watched: clients that
//        stay)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "interface/ProcessMonitorNames.h"
#include "platform/linux/service/DBusServiceConnector.h"
#include "tests/LoadScout/BusFlood.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString serviceName = QStringLiteral(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix;
constexpr std::size_t departing = 100;
constexpr std::size_t callsEach = 500;
constexpr auto askEvery = 100ms;
constexpr auto watched = 12s;  // from the flood on
constexpr auto settled = 10s;  // the memory read this long after the flood

double rssMegabytes(long pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1.0;
    }
    auto match = QRegularExpression(R"(\nVmRSS:\s+(\d+) kB)").match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1.0;
}

// User and system time of a process so far.
double cpuSeconds(long pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    QByteArray line = stat.readAll();
    QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Round {
    double worstMs = 0.0;
    double medianMs = 0.0;
    std::size_t asked = 0;
    std::size_t real = 0;
    std::size_t zero = 0;
    std::size_t errors = 0;
    double rssBefore = 0.0;
    double rssPeak = 0.0;
    double rssSettled = 0.0;
    double serviceCPU = 0.0;
    double busCPU = 0.0;
};

bool runRound(const QString& loadscout, std::chrono::milliseconds linger, Round& round) {
    QTemporaryDir services;
    PrivateSessionBus bus(services.path());
    if (!PrivateSessionBus::writeServiceFile(services.path(), serviceName, loadscout) || !bus.start()) {
        std::fprintf(stderr, "no private bus: %s\n", bus.error().toUtf8().constData());
        return false;
    }
    DBusServiceConnector connector;
    auto victim = connector.connect(serviceName.toStdString());
    victim->resume();
    std::vector<Clock::time_point> sentAt;
    std::vector<double> latencies;
    auto proxy = victim->remoteObjectProxyWithErrorHandler([&](const std::string& description) {
        std::fprintf(stderr, "error: %s\n", description.c_str());
        ++round.errors;
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - sentAt[latencies.size()]).count());
    });
    auto ask = [&] {
        sentAt.push_back(Clock::now());
        proxy->getClaudeCPUUsage([&](double cpu) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt[latencies.size()]).count());
            ++(cpu > 0.0 ? round.real : round.zero);
        });
    };
    ask();  // starts the service
    if (!runEventsUntil([&] { return latencies.size() == 1; })) {
        return false;
    }
    round = Round{};  // the figures count from the flood on
    QDBusConnection control = QDBusConnection::connectToBus(bus.address(), "control " + bus.address());
    long pid = static_cast<long>(control.interface()->servicePid(serviceName).value());
    long busPid = static_cast<long>(control.interface()->servicePid("org.freedesktop.DBus").value());
    runEventsFor(1s);
    round.rssBefore = rssMegabytes(pid);
    round.rssPeak = round.rssBefore;
    QTimer sampling;
    QObject::connect(&sampling, &QTimer::timeout,
                     [&] { round.rssPeak = std::max(round.rssPeak, rssMegabytes(pid)); });
    sampling.start(20);
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, ask);

    // The flood from a thread of its own, so that the client goes on asking while it is written.
    double serviceCPU = cpuSeconds(pid);
    double busCPU = cpuSeconds(busPid);
    auto start = Clock::now();
    ask();
    asking.start(askEvery);
    std::string failed;
    std::thread flooding([&] {
        BusFlood flood(bus.address());
        if (!flood.run(departing,
                       {serviceName, ProcessMonitorNames::objectPath, ProcessMonitorNames::interfaceName,
                        ProcessMonitorNames::getClaudeCPUUsage, callsEach},
                       linger)) {
            failed = flood.error();
        }
    });
    runEventsUntil([&] { return Clock::now() - start >= watched; }, watched + 1s);
    asking.stop();
    flooding.join();
    if (!failed.empty()) {
        std::fprintf(stderr, "flood: %s\n", failed.c_str());
        return false;
    }
    runEventsUntil([&] { return latencies.size() == sentAt.size(); }, 30s);
    runEventsUntil([&] { return Clock::now() - start >= settled; }, settled);
    round.rssSettled = rssMegabytes(pid);
    round.serviceCPU = cpuSeconds(pid) - serviceCPU;
    round.busCPU = cpuSeconds(busPid) - busCPU;
    sampling.stop();

    std::vector<double> during(latencies.begin() + 1, latencies.end());
    round.asked = sentAt.size() - 1;
    std::sort(during.begin(), during.end());
    round.worstMs = during.empty() ? 0.0 : during.back();
    round.medianMs = during.empty() ? 0.0 : during[during.size() / 2];
    return latencies.size() == sentAt.size();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    QString loadscout =
        argc > 2 && *argv[2] ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(LOADSCOUT_PATH);
    std::chrono::milliseconds linger(argc > 3 ? std::atoi(argv[3]) : 50);
    QTemporaryDir programs;
    QString claude = programs.filePath("claude");
    QProcess busy;
    busy.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    if (!QFile::copy("/bin/sh", claude) ||
        (busy.start(claude, {"-c", "while :; do :; done"}), !busy.waitForStarted())) {
        std::fprintf(stderr, "no busy claude\n");
        return 1;
    }
    runEventsFor(300ms);  // so that claude has CPU time to show
    std::printf(
        "LoadScout %s; %zu connections x %zu calls each in one write, closed 50 ms later; a client asks "
        "every 100 ms for 12 s; a busy claude\n",
        loadscout.toUtf8().constData(), departing, callsEach);
    std::printf(
        "round  asked  real  zero  errors  worst ms  median ms  RSS before  peak  at 10 s (MB)  CPU s: "
        "LoadScout  bus\n");
    int status = 0;
    for (int each = 1; each <= rounds; ++each) {
        Round round;
        bool complete = runRound(loadscout, linger, round);
        std::printf("%5d  %5zu  %4zu  %4zu  %6zu  %8.0f  %9.1f  %10.1f  %4.1f  %7.1f  %16.2f  %4.2f%s\n",
                    each, round.asked, round.real, round.zero, round.errors, round.worstMs, round.medianMs,
                    round.rssBefore, round.rssPeak, round.rssSettled, round.serviceCPU, round.busCPU,
                    complete ? "" : "  (calls left unanswered)");
        std::fflush(stdout);
        status |= complete ? 0 : 1;
    }
    busy.kill();
    busy.waitForFinished();
    return status;
}
