#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "base/Lazy.h"
#include "platform/linux/mainloop/QtMainLoop.h"
#include "platform/linux/session/DesktopSession.h"
#include "platform/testing/FakeAlerts.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"

// What the detector's tests on each headless compositor share: desktop entries of their own, the session
// chosen as RepBreak chooses it, and the real detector with only the CPU service played, holding Claude
// busy at 50 %. The compositor is the first member, so it outlives everything that talks to it.
template <class Compositor>
class DetectorOnWayland : public testing::Test {
  protected:
    //! The desktop entries in data/applications, and no others.
    void useDesktopEntries(std::initializer_list<std::pair<const char*, const char*>> entries) {
        for (const auto& [file, text] : entries) {
            data.write(std::string("applications/") + file, text);
        }
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        setenv("XDG_DATA_DIRS", (data.path / "none").c_str(), 1);
    }

    void chooseSession(DesktopSession::Environment environment) {
        environment.inputDevices = (data.path / "no-devices").string();
        session = DesktopSession::choose(environment, console, alerts);
    }

    bool seen(const std::string& marker, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return runEventsUntil(
            [&] {
                auto entries = console.entries();
                return std::find(entries.begin(), entries.end(), marker) != entries.end();
            },
            limit);
    }

    bool frontIs(const std::optional<std::string>& name,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return runEventsUntil([&] { return session->workspace().frontmostApplicationName() == name; }, limit);
    }

    //! Marks "onWaitingStarted(<app>) <count>" and "onWaitingStopped" in the console.
    VibeDetector& startDetector() {
        loop = std::make_unique<QtMainLoop>();
        connector.answer = [] { return std::optional<double>(50.0); };
        auto processMonitor = std::make_shared<Lazy<ProcessMonitorClient>>([this] {
            return ProcessMonitorClient::create({*loop, console, connector},
                                                "dev.repbreak.RepBreak.LoadScout");
        });
        detector = VibeDetector::create(
            {*loop, console, session->workspace(), session->inputMonitors(), processMonitor});
        detector->onWaitingStarted = [this](const std::string& app) {
            console.mark("onWaitingStarted(" + app + ") " + std::to_string(++waitsStarted));
        };
        detector->onWaitingStopped = [this] { console.mark("onWaitingStopped"); };
        detector->startMonitoring(0.5);
        return *detector;
    }

    Compositor compositor;
    TempDir data;
    RecordingConsole console;
    FakeAlerts alerts{console};
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<QtMainLoop> loop;
    FakeServiceConnector connector;
    std::shared_ptr<VibeDetector> detector;
    int waitsStarted = 0;
};
