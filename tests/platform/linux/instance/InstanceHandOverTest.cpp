// Two starts of one application on a private session bus, each a process of its own: this test program
// run again as an instance ("--instance"), as a user starts the application a second time.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>

#include "platform/linux/instance/InstanceHandOver.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

const QString busName = "dev.repbreak.HandOverTest";

// A second start ends within the bus call's timeout (5 s) and its connecting: more is a hang.
constexpr int finishLimitMs = 20000;

//! An instance: its actions and whether it serves are printed, each on a line of its own.
int runInstance() {
    ApplicationBus bus(busName);
    auto onAction = [](const std::string& action, std::optional<int>) -> std::optional<std::string> {
        std::cout << "action " << action << std::endl;
        return std::nullopt;
    };
    if (InstanceHandOver::handedOver(
            bus, busName, onAction, [] { return std::nullopt; }, std::cout)) {
        return 0;
    }
    std::cout << "serving" << std::endl;
    return QCoreApplication::exec();
}

struct Instance {
    Instance() {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({"--instance"});
        process.start();
    }
    ~Instance() {
        // Once it has ended its id reads 0, and kill(0) would wake this whole process group.
        if (process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
        }
        process.kill();
        process.waitForFinished();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    //! Everything it printed until it printed `line`, or the limit passed.
    std::string readUntil(const std::string& line) {
        QDeadlineTimer deadline(finishLimitMs);
        while (output.find(line + "\n") == std::string::npos && !deadline.hasExpired() &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput().toStdString();
        }
        output += process.readAllStandardOutput().toStdString();
        return output;
    }
    //! What it printed in all, once it ended; "(still running)" when it did not end in time.
    std::string finish() {
        bool ended = process.waitForFinished(finishLimitMs);
        output += process.readAllStandardOutput().toStdString();
        return ended ? output : output + "(still running)";
    }
    qint64 pid() const { return process.processId(); }

    QProcess process;
    std::string output;
};

struct HandOver : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(bus.start()) << bus.error().toStdString(); }

    //! The process id of the name's owner on the bus, 0 when nobody holds it.
    qint64 owner() {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "hand-over-test");
        auto reply = client.interface()->servicePid(busName);
        qint64 pid = reply.isValid() ? reply.value() : 0;
        QDBusConnection::disconnectFromBus("hand-over-test");
        return pid;
    }

    QTemporaryDir services;
    PrivateSessionBus bus{services.path()};
};

TEST_F(HandOver, ASecondStartShowsTheFirstsTrainerAndEnds) {
    Instance first;
    ASSERT_EQ(first.readUntil("serving"), "serving\n");
    EXPECT_EQ(owner(), first.pid());

    Instance second;
    EXPECT_EQ(second.finish(), "Rep-Break is already running: showing its trainer\n");
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(first.readUntil("action show-trainer"), "serving\naction show-trainer\n");
    EXPECT_EQ(owner(), first.pid());

    // Once the first has gone, the next start is the one running instance.
    first.process.kill();
    first.process.waitForFinished();
    Instance third;
    EXPECT_EQ(third.readUntil("serving"), "serving\n");
    EXPECT_EQ(owner(), third.pid());
}

TEST_F(HandOver, AnOwnerThatDoesNotAnswerLeavesTheSecondStartToEndAlone) {
    Instance first;
    ASSERT_EQ(first.readUntil("serving"), "serving\n");
    // Frozen: it holds the name but reads nothing.
    ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGSTOP), 0);

    Instance second;
    EXPECT_EQ(second.finish(), "Rep-Break is already running\n");
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(owner(), first.pid());
}

TEST_F(HandOver, WithoutASessionBusAStartRunsAlone) {
    bus.stop();
    Instance alone;
    EXPECT_EQ(alone.readUntil("serving"), "serving\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--instance") {
        return runInstance();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
