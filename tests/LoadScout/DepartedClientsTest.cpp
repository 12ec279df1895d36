// LoadScout on a private bus while a hundred clients each leave a long queue of calls behind them: an
// ordinary client beside them is still answered with what claude costs, and the departed ones cost the
// service no bus call for each of their calls.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>

#include "interface/ProcessMonitorNames.h"
#include "platform/linux/dbus/DBusServiceConnector.h"
#include "tests/LoadScout/BusFlood.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"

namespace {

using namespace std::chrono_literals;

const QString serviceName = QStringLiteral(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix;
constexpr std::size_t departing = 100;
constexpr std::size_t callsEach = 500;

// A CPU loop named claude (a copy of the shell), killed with the test however that ends.
class BusyClaude {
  public:
    explicit BusyClaude(const QString& directory) : program(directory + "/claude") {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }
    BusyClaude(const BusyClaude&) = delete;
    BusyClaude& operator=(const BusyClaude&) = delete;
    ~BusyClaude() {
        process.kill();
        process.waitForFinished(5000);
    }

    bool start() {
        if (!QFile::copy("/bin/sh", program)) {
            return false;
        }
        process.start(program, {"-c", "while :; do :; done"});
        return process.waitForStarted(5000);
    }

  private:
    QString program;
    QProcess process;
};

// What the service sends, as dbus-monitor sees it: its calls to the bus itself and its error replies.
class ServiceMonitor {
  public:
    ~ServiceMonitor() {
        monitor.kill();
        monitor.waitForFinished(5000);
    }

    bool start(const QString& uniqueName) {
        monitor.start("dbus-monitor", {"--session", "--profile", "sender='" + uniqueName + "'"});
        // The header line comes once the monitor is in place.
        return monitor.waitForStarted(5000) && runEventsUntil([&] { return monitor.canReadLine(); }, 5s);
    }

    void take() {
        while (monitor.canReadLine()) {
            QList<QByteArray> fields = monitor.readLine().trimmed().split('\t');
            if (fields.value(0) == "mc" && fields.value(4) == "org.freedesktop.DBus") {
                busCalls.push_back(fields.value(7).toStdString());
            } else if (fields.value(0) == "err") {
                ++errors;
            }
        }
    }

    std::vector<std::string> busCalls;
    std::size_t errors = 0;

  private:
    QProcess monitor;
};

struct Answers {
    std::vector<double> cpu;
    std::vector<std::string> errors;
    std::size_t count() const { return cpu.size() + errors.size(); }
};

TEST(DepartedClientsTest, ClientsLeavingWithLongQueuesOfCallsLeaveTheOthersTheirAnswers) {
    QTemporaryDir services;
    QTemporaryDir programs;
    ASSERT_TRUE(PrivateSessionBus::writeServiceFile(services.path(), serviceName, LOADSCOUT_PATH));
    PrivateSessionBus bus(services.path());
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    BusyClaude claude(programs.path());
    ASSERT_TRUE(claude.start());
    runEventsFor(300ms);  // so that claude has CPU time to show

    DBusServiceConnector connector;
    auto victim = connector.connect(serviceName.toStdString());
    victim->resume();
    Answers answers;
    auto proxy = victim->remoteObjectProxyWithErrorHandler(
        [&answers](const std::string& description) { answers.errors.push_back(description); });
    auto ask = [&] { proxy->getClaudeCPUUsage([&answers](double cpu) { answers.cpu.push_back(cpu); }); };
    ask();  // starts the service
    ASSERT_TRUE(runEventsUntil([&] { return answers.count() == 1; }));
    ASSERT_EQ(answers.errors, std::vector<std::string>{});

    QString service = QDBusConnection::sessionBus().interface()->serviceOwner(serviceName).value();
    ASSERT_FALSE(service.isEmpty());
    ServiceMonitor monitor;
    ASSERT_TRUE(monitor.start(service)) << "dbus-monitor did not start";
    // The victim asks every 100 ms from the moment the flood starts until well after it.
    const std::size_t asked = 30;
    std::size_t sent = 1;
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, [&] {
        if (sent++ < asked) {
            ask();
        }
    });
    asking.start(100);
    BusFlood flood(bus.address());
    bool flooded = false;
    std::thread flooding([&] {
        flooded = flood.run(departing,
                            {serviceName, ProcessMonitorNames::objectPath, ProcessMonitorNames::interfaceName,
                             ProcessMonitorNames::getClaudeCPUUsage, callsEach},
                            50ms);
    });
    bool allAnswered = runEventsUntil([&] { return answers.count() == asked; }, 60s);
    flooding.join();
    ASSERT_TRUE(flooded) << flood.error();
    ASSERT_TRUE(allAnswered) << answers.count() << " of " << asked << " calls answered";

    EXPECT_EQ(answers.errors, std::vector<std::string>{});
    EXPECT_TRUE(std::all_of(answers.cpu.begin(), answers.cpu.end(), [](double cpu) { return cpu > 0.0; }))
        << "answers without a measurement: " << std::count(answers.cpu.begin(), answers.cpu.end(), 0.0);

    // Whatever the service sent by the victim's last answer has reached the monitor by now.
    runEventsFor(500ms);
    monitor.take();
    // Watching a client costs a match added and removed and a question for its owner: a few calls for
    // each client, none for each of its calls.
    EXPECT_LE(monitor.busCalls.size(), 3 * (departing + 1))
        << "calls to the bus, the first: " << monitor.busCalls.front();
    EXPECT_EQ(monitor.errors, 0u);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
