// The application's bus interface as another program reaches it: the application (on fakes, in virtual
// time) holds its name on a private session bus, and gdbus, a second client, calls ActivateAction with
// the values a launcher, a script or a careless caller sends.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/instance/ApplicationBus.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

struct Answer {
    int exitCode = -1;
    std::string out;
    std::string error;
};

//! The program's run, with the event loop running meanwhile so that the application answers it.
Answer run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    bool finished = runEventsUntil([&] { return process.state() == QProcess::NotRunning; });
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // gdbus prints "Error: <name>: <message>", and a hint on the next line.
    QString error = QString::fromUtf8(process.readAllStandardError()).section('\n', 0, 0);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString(),
            error.toStdString()};
}

Answer callAction(const QString& action, const QString& parameter) {
    return run("gdbus", {"call", "--session", "--dest", "dev.repbreak.RepBreak", "--object-path",
                         "/dev/repbreak/RepBreak", "--method", "org.freedesktop.Application.ActivateAction",
                         action, parameter, "{}"});
}

Lines settled(ShellHarness& h) {
    h.loop.runPosted();
    Lines out;
    for (auto& line : h.console.take()) {
        if (line.rfind("window.", 0) != 0) {
            out.push_back(line);
        }
    }
    return out;
}

// The application on fakes, holding its name on a private bus of the test's own.
struct BusFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
        h.launch();
        // It connects as it is made: after the bus started.
        applicationBus = std::make_unique<ApplicationBus>("dev.repbreak.RepBreak");
        ASSERT_EQ(applicationBus->claim(
                      [this](const std::string& action, std::optional<int> minutes) {
                          return h.delegate->activateAction(action, minutes);
                      },
                      [this] { return h.delegate->snoozeEndTime(); }),
                  ApplicationBus::Claim::owned);
    }
    QTemporaryDir services;
    PrivateSessionBus bus{services.path()};
    ShellHarness h;
    std::unique_ptr<ApplicationBus> applicationBus;
};

TEST_F(BusFixture, ActionsTakeExactlyTheirDocumentedParameters) {
    const std::string invalid = "Error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: ";
    const std::string badParameter = invalid + "an action's parameter is [] or one int32 (minutes)";
    const std::string badMinutes = invalid + "snooze takes the minutes, from 1 to 10080";
    struct Case {
        QString action;
        QString parameter;
        std::string error;  // empty: done
        Lines lines;
    };
    const Case cases[] = {
        {"snooze", "[<\"30\">]", badParameter, {}},
        {"snooze", "[<true>]", badParameter, {}},
        {"snooze", "[<2.7>]", badParameter, {}},
        {"snooze", "[<int64 5000000000>]", badParameter, {}},
        {"snooze", "[<uint32 30>]", badParameter, {}},
        {"snooze", "[<30>, <30>]", badParameter, {}},
        {"snooze", "[<[30]>]", badParameter, {}},
        {"snooze", "[<<30>>]", badParameter, {}},
        {"snooze", "[]", badMinutes, {}},
        {"snooze", "[<0>]", badMinutes, {}},
        {"snooze", "[<-5>]", badMinutes, {}},
        {"snooze", "[<10081>]", badMinutes, {}},
        {"snooze", "[<1000000000>]", badMinutes, {}},
        {"show-trainer", "[<1>]", invalid + "show-trainer takes no parameter", {}},
        {"format-disk", "[]", invalid + "no such action: format-disk", {}},
        {"snooze",
         "[<10080>]",
         "",
         {"📨 [Rep-Break] Action from another process: snooze 10080", "😴 [Rep-Break] Snoozed until 14:05"}},
        {"resume",
         "[]",
         "",
         {"📨 [Rep-Break] Action from another process: resume", "☀️ [Rep-Break] Resumed from snooze"}},
        {"snooze",
         "[<30>]",
         "",
         {"📨 [Rep-Break] Action from another process: snooze 30", "😴 [Rep-Break] Snoozed until 14:35"}},
    };
    for (const auto& c : cases) {
        std::string name = (c.action + " " + c.parameter).toStdString();
        Answer answer = callAction(c.action, c.parameter);
        EXPECT_EQ(answer.exitCode, c.error.empty() ? 0 : 1) << name;
        EXPECT_EQ(answer.error, c.error) << name;
        EXPECT_EQ(settled(h), c.lines) << name;
        if (!c.error.empty()) {
            EXPECT_EQ(h.delegate->snoozeEndTime().has_value(), false) << name;
        }
    }
}

// The snooze's end as a property, and the command line that reads it: --snooze-until-tomorrow prints the
// end the application set (08:59 and the seconds it began at, not 09:00), --resume says when there was
// no snooze and sends nothing.
TEST_F(BusFixture, TheCommandLineSaysWhenTheSnoozeEndsAndWhenThereIsNone) {
    auto snoozedUntil = [] {
        return run("gdbus", {"call", "--session", "--dest", "dev.repbreak.RepBreak", "--object-path",
                             "/dev/repbreak/RepBreak", "--method", "org.freedesktop.DBus.Properties.Get",
                             "dev.repbreak.RepBreak", "SnoozedUntil"})
            .out;
    };
    EXPECT_EQ(snoozedUntil(), "(<int64 0>,)");
    Answer introspected = run("gdbus", {"introspect", "--session", "--dest", "dev.repbreak.RepBreak",
                                        "--object-path", "/dev/repbreak/RepBreak"});
    EXPECT_NE(introspected.out.find("readonly x SnoozedUntil"), std::string::npos) << introspected.out;
    Answer other = run("gdbus", {"call", "--session", "--dest", "dev.repbreak.RepBreak", "--object-path",
                                 "/dev/repbreak/RepBreak", "--method", "org.freedesktop.DBus.Properties.Get",
                                 "dev.repbreak.RepBreak", "Nope"});
    EXPECT_NE(other.error.find("org.freedesktop.DBus.Error.UnknownProperty"), std::string::npos)
        << other.error;
    const QString repbreak = REPBREAK_EXECUTABLE;
    struct Case {
        QString option;
        std::string out;
        Lines lines;
    };
    const Case cases[] = {
        {"--resume", "Rep-Break: not snoozed", {}},
        {"--snooze-until-tomorrow",
         "Rep-Break: snoozed until 08:59 tomorrow",
         {"📨 [Rep-Break] Action from another process: snooze-until-tomorrow",
          "😴 [Rep-Break] Snoozed until 08:59"}},
        {"--resume",
         "Rep-Break: resumed",
         {"📨 [Rep-Break] Action from another process: resume", "☀️ [Rep-Break] Resumed from snooze"}},
        {"--resume", "Rep-Break: not snoozed", {}},
    };
    for (const auto& c : cases) {
        Answer answer = run(repbreak, {c.option});
        EXPECT_EQ(answer.exitCode, 0) << c.option.toStdString() << " " << answer.error;
        EXPECT_EQ(answer.out, c.out) << c.option.toStdString();
        EXPECT_EQ(settled(h), c.lines) << c.option.toStdString();
        if (c.option == "--snooze-until-tomorrow") {
            // 2026-12-19 08:59:09 UTC: 1134 whole minutes after 14:05:09.
            EXPECT_EQ(snoozedUntil(), "(<int64 1797670749>,)");
        }
    }
}

}  // namespace
