// The application's bus interface as another program reaches it: the application (on fakes, in virtual
// time) holds its name on a private session bus, and gdbus, a second client, calls ActivateAction with
// the values a launcher, a script or a careless caller sends.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/shell/AppDelegate.h"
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

namespace {

//! The event as the hook sends it: no reply expected, no start, and gone at once.
Answer sendEvent(const QStringList& values) {
    return run("busctl",
               QStringList{"--user", "call", "--expect-reply=no", "--auto-start=no", "dev.repbreak.RepBreak",
                           "/dev/repbreak/RepBreak", "dev.repbreak.RepBreak.Agents", "Event", "sssss"} +
                   values);
}

//! The lines the delegate printed once the events queued on the bus's side reached it.
Lines settledAfterEvents(ShellHarness& h) {
    runEventsFor(std::chrono::milliseconds(300));
    return settled(h);
}

}  // namespace

// The hook's call, sent as it sends it (no reply expected, by dbus-send as a second client), reaches the
// delegate's sessions; a call with other types or overlong strings is refused with InvalidArgs and reaches
// nothing; --status asks the running instance over the bus and prints what it knows.
TEST_F(BusFixture, AgentEventsReachTheSessionsAndStatusPrintsThem) {
    applicationBus->serveAgents(
        [this](const AgentEvent& event) { h.delegate->agentEvent(event); },
        [this] {
            std::vector<ApplicationBus::SessionLine> lines;
            for (const AgentSession& s : h.delegate->agentSessions()->sessions()) {
                lines.push_back({s.agent, s.id, s.folder, AgentSessions::stateText(s.state), s.since});
            }
            return lines;
        });
    EXPECT_EQ(run(REPBREAK_EXECUTABLE, {"--status"}).out, "No agent sessions known");
    EXPECT_EQ(sendEvent({"claude", "UserPromptSubmit", "", "3f2a", "/home/ann/src/api"}).exitCode, 0);
    EXPECT_EQ(sendEvent({"gemini", "BeforeAgent", "", "77", "/home/ann/src/web"}).exitCode, 0);
    EXPECT_EQ(settledAfterEvents(h),
              (Lines{"🤖 [Agents] claude in api: working",
                     "🔍 [VibeDetector] Agent session working - counts as Claude active",
                     "🤖 [Agents] gemini in web: working"}));
    h.loop.advance(Seconds(65));
    EXPECT_EQ(sendEvent({"gemini", "Notification", "ToolPermission", "77", "/home/ann/src/web"}).exitCode, 0);
    EXPECT_EQ(settledAfterEvents(h), (Lines{"🤖 [Agents] gemini in web: needs your approval"}));

    // With a reply asked for, so that the refusal is seen.
    auto call = [](const QStringList& values) {
        return run("dbus-send", QStringList{"--session", "--print-reply", "--dest=dev.repbreak.RepBreak",
                                            "/dev/repbreak/RepBreak", "dev.repbreak.RepBreak.Agents.Event"} +
                                    values);
    };
    const std::string invalid = "Error org.freedesktop.DBus.Error.InvalidArgs: ";
    const std::string fiveStrings = invalid + "Event takes five strings: agent, event, kind, session, folder";
    const QString longFolder = "string:/" + QString(4096, 'x');
    struct Case {
        QStringList values;
        std::string error;
    };
    const Case cases[] = {
        {{"string:claude", "string:Stop", "string:", "string:3f2a"}, fiveStrings},
        {{"string:claude", "string:Stop", "string:", "string:3f2a", "string:/a", "string:/b"}, fiveStrings},
        {{"string:claude", "string:Stop", "string:", "string:3f2a", "objpath:/dev"}, fiveStrings},
        {{"string:claude", "string:Stop", "string:", "int32:7", "string:/a"}, fiveStrings},
        {{"string:claude", "string:Stop", "string:", "string:3f2a", longFolder},
         invalid + "argument 5 is longer than 4096 bytes"},
        {{"string:claude", "string:Stop", "string:", "string:" + QString(257, 's'), "string:/a"},
         invalid + "argument 4 is longer than 256 bytes"},
        {{"string:" + QString(33, 'c'), "string:Stop", "string:", "string:3f2a", "string:/a"},
         invalid + "argument 1 is longer than 32 bytes"},
    };
    for (const auto& c : cases) {
        Answer answer = call(c.values);
        EXPECT_EQ(answer.error, c.error) << c.values.join(' ').left(80).toStdString();
    }
    EXPECT_EQ(settledAfterEvents(h), Lines{});
    Answer introspected = run("gdbus", {"introspect", "--session", "--dest", "dev.repbreak.RepBreak",
                                        "--object-path", "/dev/repbreak/RepBreak"});
    EXPECT_NE(introspected.out.find("interface dev.repbreak.RepBreak.Agents"), std::string::npos);
    EXPECT_NE(introspected.out.find("Event(in  s agent,"), std::string::npos) << introspected.out;

    Answer status = run(REPBREAK_EXECUTABLE, {"--status"});
    EXPECT_EQ(status.exitCode, 0) << status.error;
    EXPECT_EQ(status.out,
              "claude  /home/ann/src/api  working  since 2026-12-18 14:05:09\n"
              "gemini  /home/ann/src/web  needs your approval  since 2026-12-18 14:06:14");
}
