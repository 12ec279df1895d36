// The application's bus interface as another program reaches it: the application (on fakes, in virtual
// time) holds its name on a private session bus, and gdbus, a second client, calls ActivateAction with
// the values a launcher, a script or a careless caller sends.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/linux/dbus/ApplicationBus.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

// The defaults are what callAction returns when gdbus does not end in time. An exit code of -1
// equals neither the 0 nor the 1 that the cases expect, so such a call fails its case.
struct Answer {
    int exitCode = -1;
    std::string error;
};

//! gdbus's call of the action, with the event loop running so that the application answers it.
Answer callAction(const QString& action, const QString& parameter) {
    QProcess gdbus;
    gdbus.start("gdbus", {"call", "--session", "--dest", "dev.repbreak.RepBreak", "--object-path",
                          "/dev/repbreak/RepBreak", "--method", "org.freedesktop.Application.ActivateAction",
                          action, parameter, "{}"});
    bool finished = runEventsUntil([&] { return gdbus.state() == QProcess::NotRunning; });
    if (!finished) {
        gdbus.kill();
        gdbus.waitForFinished();
        return {};
    }
    // gdbus prints "Error: <name>: <message>", and a hint on the next line.
    QString error = QString::fromUtf8(gdbus.readAllStandardError()).section('\n', 0, 0);
    // The first line alone is kept, so the hint on the second never enters the comparison. A call
    // that succeeds prints no error and gives an empty string here, which is how the table marks
    // it.
    return {gdbus.exitCode(), error.toStdString()};
}

// Runs the work that the call has posted, then takes the console's lines without those that begin
// with "window.", so that a case compares the action's own messages.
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

TEST(ApplicationBus, ActionsTakeExactlyTheirDocumentedParameters) {
    QTemporaryDir services;
    PrivateSessionBus bus(services.path());
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    ShellHarness h;
    h.launch();
    ApplicationBus applicationBus("dev.repbreak.RepBreak");
    // The callback holds the harness by reference. The harness is declared before the bus object
    // and so is destroyed after it.
    ASSERT_EQ(applicationBus.claim([&h](const std::string& action, std::optional<int> minutes) {
        return h.delegate->activateAction(action, minutes);
    }),
              ApplicationBus::Claim::owned);

    const std::string invalid = "Error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: ";
    const std::string badParameter = invalid + "an action's parameter is [] or one int32 (minutes)";
    const std::string badMinutes = invalid + "snooze takes the minutes, from 1 to 10080";
    struct Case {
        QString action;
        QString parameter;
        std::string error;  // empty: done
        Lines lines;
    };
    // The order matters, since the cases share one harness. The refused calls come first, while
    // nothing is snoozed. Then 10080 minutes, seven whole days, end at the same clock time, 14:05;
    // resume needs that snooze to be running; and 30 minutes from 14:05 give 14:35.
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
        // A refused call must leave no snooze behind. This can be checked for the refused cases
        // because they all precede the first accepted snooze.
        if (!c.error.empty()) {
            EXPECT_EQ(h.delegate->snoozeEndTime().has_value(), false) << name;
        }
    }
}

}  // namespace
