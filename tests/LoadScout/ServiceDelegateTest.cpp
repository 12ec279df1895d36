// The service loop of LoadScout on a private bus, with a measurement that stalls until the test lets it go.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <thread>
#include <vector>

#include "LoadScout/ServiceDelegate.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/linux/service/DBusServiceConnector.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

using namespace std::chrono_literals;

const std::string serviceName = std::string(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix;

// Runs this thread's Qt events between checks, because a plain sleep would keep replies that
// arrive through them from being delivered. It returns as soon as the condition holds, and false
// once the limit has passed without it.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Answers 7.5 and true (12.5 with extra patterns), each measurement only once the test lets it go.
class HeldScout final : public ProcessMonitorProtocol {
  public:
    void getClaudeCPUUsage(CPUUsageReply reply) override {
        pass();
        reply(7.5);
    }
    void getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) override {
        pass();
        {
            std::lock_guard lock(mutex);
            patternsSeen.push_back(patterns);
        }
        reply(12.5);
    }
    std::vector<std::vector<std::string>> seen() {
        std::lock_guard lock(mutex);
        return patternsSeen;
    }
    void isClaudeRunning(RunningReply reply) override {
        pass();
        reply(true);
    }
    void hold() { held = true; }
    void release() { held = false; }
    int measurements() const { return count; }

  private:
    void pass() {
        // Counted before the wait, so a measurement that is still stalled is in the total.
        ++count;
        while (held) {
            std::this_thread::sleep_for(1ms);
        }
    }

    std::atomic<bool> held{false};
    std::atomic<int> count{0};
    std::mutex mutex;
    std::vector<std::vector<std::string>> patternsSeen;
};

// The service's own loop on a thread of its own; it ends when the service goes idle.
class ServiceThread {
  public:
    explicit ServiceThread(ProcessMonitorProtocol& scout) : thread([this, &scout] { run(scout); }) {}
    // Joining blocks until the service loop ends, so a scout still held at this point could hang
    // the test.
    ~ServiceThread() { thread.join(); }

  private:
    void run(ProcessMonitorProtocol& scout) {
        // Bus and event loop are made, used and released on this one thread, since sd-bus objects
        // must not be shared between threads without locking.
        sd_event* event = nullptr;
        sd_bus* bus = nullptr;
        if (sd_event_new(&event) >= 0 && sd_bus_open_user(&bus) >= 0 &&
            sd_bus_attach_event(bus, event, 0) >= 0) {
            // The inner scope destroys the delegate before the bus and the event loop it was given
            // are released.
            ServiceDelegate delegate(bus, event, scout, Seconds(1.0));
            if (delegate.listen(serviceName)) {
                sd_event_loop(event);
            }
        }
        // Both calls accept null, so a setup that failed halfway takes the same way out.
        sd_bus_flush_close_unref(bus);
        sd_event_unref(event);
    }

    std::thread thread;
};

struct Answers {
    std::vector<double> cpu;
    std::vector<bool> running;
    std::vector<std::string> errors;
    // Errors count as answers too, so a wait on this number also ends when a call fails.
    std::size_t count() const { return cpu.size() + running.size() + errors.size(); }
};

// The service on a private bus, with a scout that stalls while held, and a client connection to it.
class ServiceDelegateTest : public testing::Test {
  protected:
    // Before the service thread is joined, however the test ends.
    ~ServiceDelegateTest() override { scout.release(); }

    void startService() {
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
        QDBusConnection control = QDBusConnection::connectToBus(bus.address(), "control " + bus.address());
        service = std::make_unique<ServiceThread>(scout);
        ASSERT_TRUE(waitUntil(
            [&] {
                return control.interface()->isServiceRegistered(QString::fromStdString(serviceName)).value();
            },
            5s));
        connection = connector.connect(serviceName);
        connection->resume();
    }

    //! A proxy whose errors go into the answers; each call says where its own answer goes.
    std::shared_ptr<ProcessMonitorProtocol> proxyFor(Answers& answers) {
        return connection->remoteObjectProxyWithErrorHandler(
            [&answers](const std::string& description) { answers.errors.push_back(description); });
    }

    QTemporaryDir services;
    PrivateSessionBus bus{services.path()};
    HeldScout scout;
    std::unique_ptr<ServiceThread> service;
    DBusServiceConnector connector;
    std::shared_ptr<ProcessMonitorConnection> connection;
};

TEST_F(ServiceDelegateTest, CallsWaitingOnAStalledMeasurementAreAnsweredWithNothingMeasuredInTime) {
    scout.hold();
    ASSERT_NO_FATAL_FAILURE(startService());
    Answers answers;
    auto proxy = proxyFor(answers);
    proxy->getClaudeCPUUsage([&answers](double cpu) { answers.cpu.push_back(cpu); });
    proxy->isClaudeRunning([&answers](bool running) { answers.running.push_back(running); });
    proxy->getClaudeCPUUsage([&answers](double cpu) { answers.cpu.push_back(cpu); });

    // Nothing before the time limit, everything by it, well before the client gives up.
    EXPECT_FALSE(waitUntil([&] { return answers.count() > 0; }, ServiceDelegate::requestTimeLimit - 1s));
    ASSERT_TRUE(waitUntil([&] { return answers.count() == 3; }, 3s));
    EXPECT_EQ(answers.cpu, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(answers.running, std::vector<bool>{false});
    EXPECT_EQ(answers.errors, std::vector<std::string>{});

    // The calls that waited are done with: none of them runs a measurement of its own afterwards.
    scout.release();
    Answers after;
    proxyFor(after)->getClaudeCPUUsage([&after](double cpu) { after.cpu.push_back(cpu); });
    ASSERT_TRUE(waitUntil([&] { return after.count() == 1; }, 5s));
    EXPECT_EQ(after.cpu, std::vector<double>{7.5});
    EXPECT_EQ(scout.measurements(), 2);
    EXPECT_EQ(answers.count(), 3u);
}

// The agents' patterns are outside input: the service takes only lists the application could have sent,
// and refuses the others before any measurement; the ones it takes reach the scout as they were sent.
TEST_F(ServiceDelegateTest, AgentPatternsAreCheckedBeforeTheyReachTheScout) {
    ASSERT_NO_FATAL_FAILURE(startService());
    Answers answers;
    auto proxy = proxyFor(answers);
    const std::string invalid = "org.freedesktop.DBus.Error.InvalidArgs: ";
    std::vector<std::string> seventeen(17, "aider");
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"ai"}, invalid + "a pattern has 3 to 64 characters"},
        {{std::string(65, 'a')}, invalid + "a pattern has 3 to 64 characters"},
        {{"$(rm -rf ~)"}, invalid + "a pattern has only letters, digits, '.', '_' and '-'"},
        {{"ai der"}, invalid + "a pattern has only letters, digits, '.', '_' and '-'"},
        {{"aider", ".*"}, invalid + "a pattern has 3 to 64 characters"},
        {{"1234"}, invalid + "a pattern has a letter"},
        {seventeen, invalid + "at most 16 patterns"},
    };
    for (const auto& [patterns, error] : refused) {
        answers = {};
        proxy->getAgentsCPUUsage(patterns, [&answers](double cpu) { answers.cpu.push_back(cpu); });
        ASSERT_TRUE(waitUntil([&] { return answers.count() == 1; }, 5s));
        EXPECT_EQ(answers.errors, std::vector<std::string>{error});
    }
    answers = {};
    proxy->getAgentsCPUUsage({"aider", "open-code", "goose_1.2"},
                             [&answers](double cpu) { answers.cpu.push_back(cpu); });
    proxy->getClaudeCPUUsage([&answers](double cpu) { answers.cpu.push_back(cpu); });
    ASSERT_TRUE(waitUntil([&] { return answers.count() == 2; }, 5s));
    EXPECT_EQ(answers.cpu, (std::vector<double>{12.5, 7.5}));
    EXPECT_EQ(scout.seen(), (std::vector<std::vector<std::string>>{{"aider", "open-code", "goose_1.2"}}));
    EXPECT_EQ(scout.measurements(), 2);
}

}  // namespace

// A main of its own, because the Qt event processing in waitUntil needs an application object that
// outlives the tests.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
