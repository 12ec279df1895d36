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
#include <memory>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>

#include "interface/ProcessMonitorNames.h"
#include "platform/linux/service/DBusServiceConnector.h"
#include "tests/LoadScout/BusFlood.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/UsableCores.h"

namespace {

using namespace std::chrono_literals;

const QString serviceName = QStringLiteral(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix;
// Large enough that a service making a client for each queued call drowns (a few calls of its own to the
// bus for each), small enough that dbus-daemon's own work on the pending replies, which grows with their
// square, stays well inside the victim's timeout on a loaded machine: half as many clients on fewer than
// four cores (a quarter of the bus's work). bench_loadscout_flood measures twice as many clients.
const std::size_t departing = usableCores() < 4 ? 25 : 50;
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

// The service on a private bus with a busy claude, and an ordinary client that has had its first answer.
class DepartedClientsTest : public testing::Test {
  protected:
    void start(const QString& limits = {}) {
        ASSERT_TRUE(PrivateSessionBus::writeServiceFile(services.path(), serviceName, LOADSCOUT_PATH));
        bus = std::make_unique<PrivateSessionBus>(services.path(), limits);
        ASSERT_TRUE(bus->start()) << bus->error().toStdString();
        control = QDBusConnection::connectToBus(bus->address(), "control " + bus->address());
        claude = std::make_unique<BusyClaude>(programs.path());
        ASSERT_TRUE(claude->start());
        runEventsFor(300ms);  // so that claude has CPU time to show
        victim = connector.connect(serviceName.toStdString());
        victim->resume();
        proxy = victim->remoteObjectProxyWithErrorHandler(
            [this](const std::string& description) { answers.errors.push_back(description); });
        ask();  // starts the service
        ASSERT_TRUE(runEventsUntil([&] { return answers.count() == 1; }));
        ASSERT_EQ(answers.errors, std::vector<std::string>{});
    }

    void ask() {
        proxy->getClaudeCPUUsage([this](double cpu) { answers.cpu.push_back(cpu); });
    }

    void expectRealFiguresOnly() {
        EXPECT_EQ(answers.errors, std::vector<std::string>{});
        EXPECT_TRUE(std::all_of(answers.cpu.begin(), answers.cpu.end(), [](double cpu) { return cpu > 0.0; }))
            << "answers without a measurement: " << std::count(answers.cpu.begin(), answers.cpu.end(), 0.0);
    }

    QString serviceOwner() { return control.interface()->serviceOwner(serviceName).value(); }
    unsigned servicePid() { return control.interface()->servicePid(serviceName).value(); }

    QTemporaryDir services;
    QTemporaryDir programs;
    std::unique_ptr<PrivateSessionBus> bus;
    QDBusConnection control{QString()};
    std::unique_ptr<BusyClaude> claude;
    DBusServiceConnector connector;
    std::shared_ptr<ProcessMonitorConnection> victim;
    std::shared_ptr<ProcessMonitorProtocol> proxy;
    Answers answers;
};

TEST_F(DepartedClientsTest, ClientsLeavingWithLongQueuesOfCallsLeaveTheOthersTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(start());
    QString service = serviceOwner();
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
    BusFlood flood(bus->address());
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

    expectRealFiguresOnly();

    // Whatever the service sent by the victim's last answer has reached the monitor by now.
    runEventsFor(500ms);
    monitor.take();
    // Watching a client costs a match added and removed and a question for its owner: a few calls for
    // each client, none for each of its calls.
    EXPECT_LE(monitor.busCalls.size(), 3 * (departing + 1))
        << "calls to the bus, the first: " << monitor.busCalls.front();
    EXPECT_EQ(monitor.errors, 0u);
}

// A bus that lets the service add matches for two more clients: the clients past them cannot be followed
// and are refused, and the service stays for the others.
TEST_F(DepartedClientsTest, ClientsTheBusWillNotLetTheServiceFollowAreRefusedAndTheServiceStays) {
    ASSERT_NO_FATAL_FAILURE(start(R"(<limit name="max_match_rules_per_connection">3</limit>)"));
    unsigned service = servicePid();
    ASSERT_GT(service, 0u);
    BusFlood flood(bus->address());
    bool flooded = false;
    std::thread flooding([&] {
        flooded = flood.run(6,
                            {serviceName, ProcessMonitorNames::objectPath, ProcessMonitorNames::interfaceName,
                             ProcessMonitorNames::getClaudeCPUUsage, 1},
                            1s);
    });
    runEventsFor(500ms);
    ask();
    bool answered = runEventsUntil([&] { return answers.count() == 2; });
    flooding.join();
    ASSERT_TRUE(flooded) << flood.error();
    ASSERT_TRUE(answered);
    expectRealFiguresOnly();
    EXPECT_EQ(servicePid(), service) << "the service gave up its connection";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
