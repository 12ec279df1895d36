// GetClaudeCPUUsage through the real service on a private bus: activation, round trips against the pipeline
// run by itself, resident memory, and the service's CPU per call at one call a second on tables of 100 to
// 3000 processes. In a PID namespace of its own the tables are exactly those sizes:
//   tests/support/own-pid-namespace.sh build/test/bench/loadscout/bench_loadscout [calls] [paced calls]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "LoadScout/PipelineScout.h"
#include "bench/loadscout/IdleProcesses.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/linux/process/SpawnedChildProcess.h"
#include "platform/linux/service/DBusServiceConnector.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

const QString serviceName = QStringLiteral(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix;

struct Spread {
    double min, p10, median, p90, max;
};

// Takes its own copy to sort, and needs at least one value. Percentiles are the nearest sample,
// not interpolated: with 10 values, at(0.1) computes 0.9 + 0.5 and picks index 1, at(0.5) picks
// index 5 and at(0.9) index 8.
Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double fraction) {
        return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
    };
    return {values.front(), at(0.1), at(0.5), at(0.9), values.back()};
}

void print(const char* what, const Spread& s) {
    std::printf("%-34s median %7.2f ms   min %7.2f  p10 %7.2f  p90 %7.2f  max %7.2f\n", what, s.median, s.min,
                s.p10, s.p90, s.max);
}

// One GetClaudeCPUUsage through the client, with a proxy of its own as the detector makes one, waited
// for on the event loop; none on an error.
std::optional<double> roundTrip(ProcessMonitorConnection& connection) {
    QEventLoop wait;
    std::optional<double> answer;
    bool done = false;
    auto proxy = connection.remoteObjectProxyWithErrorHandler([&](const std::string& description) {
        std::fprintf(stderr, "error: %s\n", description.c_str());
        done = true;
        wait.quit();
    });
    proxy->getClaudeCPUUsage([&](double cpu) {
        answer = cpu;
        done = true;
        wait.quit();
    });
    if (!done) {
        wait.exec();
    }
    return answer;
}

long servicePid(QDBusConnection& bus) {
    // Asks the bus, not the service, so the question does not start a stopped service; with no
    // owner for the name the answer is -1.
    auto reply = bus.interface()->servicePid(serviceName);
    return reply.isValid() ? static_cast<long>(reply.value()) : -1;
}

QString statusField(long pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The leading newline ties the field name to the start of a line, so a name that only ends in
    // it does not match. A process that is gone or a missing field gives an empty string.
    auto match = QRegularExpression(QStringLiteral(R"(\n%1:\s+([^\n]+))").arg(field))
                     .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// The CPU time the kernel counts for a process so far, in seconds, by its CPU clock.
double cpuClockSecondsOf(long pid) {
    clockid_t clock{};
    timespec spent{};
    if (::clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 || ::clock_gettime(clock, &spent) != 0) {
        return 0.0;
    }
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// One call a second, as the application asks, on tables of 100, 300, 1000 and 3000 processes: the
// service's CPU per call. A few calls first, so that the new sleepers have been read.
bool pacedCalls(ProcessMonitorConnection& connection, QDBusConnection& control, int calls) {
    for (std::size_t size : {100, 300, 1000, 3000}) {
        IdleProcesses idle(size);
        std::size_t processes = listedPids().size();
        long pid = servicePid(control);
        double before = 0.0;
        for (int call = -3; call < calls; ++call) {
            if (call == 0) {
                before = cpuClockSecondsOf(pid);
            }
            if (!roundTrip(connection)) {
                return false;
            }
            QThread::msleep(1000);
        }
        double perCall = (cpuClockSecondsOf(pid) - before) * 1e6 / calls;
        std::printf(
            "one call a second, %4zu processes: %7.1f us of service CPU per call, %.2f us per process "
            "(%d calls)\n",
            processes, perCall, perCall / static_cast<double>(processes), calls);
        if (servicePid(control) != pid) {
            std::fprintf(stderr, "the service was started again in between\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int calls = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
    const int activations = 10;
    const int paced = argc > 2 ? std::max(0, std::atoi(argv[2])) : 15;

    QTemporaryDir services;
    if (!PrivateSessionBus::writeServiceFile(services.path(), serviceName, LOADSCOUT_PATH)) {
        std::fprintf(stderr, "cannot write the service file\n");
        return 1;
    }
    PrivateSessionBus bus(services.path());
    if (!bus.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.error()));
        return 1;
    }
    QDBusConnection control = QDBusConnection::connectToBus(bus.address(), QStringLiteral("bench-control"));

    DBusServiceConnector connector;
    auto connection = connector.connect(serviceName.toStdString());
    connection->resume();

    // Activation to first reply: the service is stopped and its name free before each call.
    std::vector<double> activation;
    for (int i = 0; i < activations; ++i) {
        long pid = servicePid(control);
        if (pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            while (control.interface()->isServiceRegistered(serviceName).value()) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
            }
        }
        auto start = Clock::now();
        if (!roundTrip(*connection)) {
            return 1;
        }
        activation.push_back(Milliseconds(Clock::now() - start).count());
    }

    // The pipeline by itself and through the service, in turns, so both see the same machine.
    long scoutPid = servicePid(control);
    double serviceCPUBefore = cpuClockSecondsOf(scoutPid);
    SpawnedChildProcess children;
    std::vector<double> alone;
    std::vector<double> through;
    for (int i = 0; i < calls; ++i) {
        auto start = Clock::now();
        if (!children.run(PipelineScout::cpuUsageLaunch())) {
            std::fprintf(stderr, "the pipeline did not start\n");
            return 1;
        }
        alone.push_back(Milliseconds(Clock::now() - start).count());

        start = Clock::now();
        if (!roundTrip(*connection)) {
            return 1;
        }
        through.push_back(Milliseconds(Clock::now() - start).count());
    }

    double serviceCPU = cpuClockSecondsOf(scoutPid) - serviceCPUBefore;
    Spread pipeline = spreadOf(alone);
    Spread service = spreadOf(through);
    std::printf("%d calls each, load average %s\n", calls,
                []() {
                    QFile load("/proc/loadavg");
                    return load.open(QIODevice::ReadOnly) ? load.readLine().trimmed().toStdString()
                                                          : std::string("?");
                }()
                    .c_str());
    print("bash -c '<pipeline>' alone", pipeline);
    print("GetClaudeCPUUsage round trip", service);
    print("activation to first reply", spreadOf(activation));
    std::printf("service CPU per GetClaudeCPUUsage, one client: %.2f ms (%d calls)\n",
                serviceCPU * 1000.0 / calls, calls);
    auto memory = [&](const char* when) {
        long pid = servicePid(control);
        std::printf("service %-28s VmRSS %s, VmHWM %s, Threads %s\n", when,
                    qPrintable(statusField(pid, "VmRSS")), qPrintable(statusField(pid, "VmHWM")),
                    qPrintable(statusField(pid, "Threads")));
    };
    memory("after the calls:");

    // Twelve more clients at once, each with a request in flight.
    std::vector<std::shared_ptr<ProcessMonitorConnection>> crowd;
    std::vector<std::shared_ptr<ProcessMonitorProtocol>> proxies;
    std::size_t answered = 0;
    auto ask = [&](std::size_t client, std::size_t count) {
        for (std::size_t call = 0; call < count; ++call) {
            proxies[client]->getClaudeCPUUsage([&](double) { ++answered; });
        }
    };
    for (std::size_t i = 0; i < 12; ++i) {
        crowd.push_back(connector.connect(serviceName.toStdString()));
        crowd.back()->resume();
        proxies.push_back(
            crowd.back()->remoteObjectProxyWithErrorHandler([&](const std::string&) { ++answered; }));
        ask(i, 1);
    }
    while (answered < 12) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    memory("with 13 clients connected:");

    // A burst: eight of them with 500 calls each at once; then the memory once it is over.
    answered = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        ask(i, 500);
    }
    while (answered < 8 * 500) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    memory("right after a 4000-call burst:");
    for (auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    memory("a second after the burst:");
    return paced == 0 || pacedCalls(*connection, control, paced) ? 0 : 1;
}
