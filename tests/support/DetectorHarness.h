#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "platform/Lazy.h"
#include "platform/testing/FakeInputMonitors.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"

// A detector on fakes in virtual time. The service answers every CPU request at once with `load`
// (none: requests stay pending until the test answers them); callbacks are marked in the console.
struct DetectorHarness {
    static constexpr const char* serviceName = "dev.repbreak.RepBreak.LoadScout";

    DetectorHarness() {
        connector.answer = [this] { return load; };
        detector = VibeDetector::create({loop, console, workspace, input, processMonitor});
        detector->onWaitingStarted = [this](const std::string& app) {
            console.mark("onWaitingStarted(" + app + ")");
        };
        detector->onWaitingStopped = [this] { console.mark("onWaitingStopped"); };
        detector->onWorkoutTriggered = [this] { console.mark("onWorkoutTriggered"); };
        detector->onAppExited = [this] { console.mark("onAppExited"); };
    }

    //! Entries of the console since the last call, leaving out the per-sample "[CPU]" lines.
    std::vector<std::string> takeWithoutSamples() {
        std::vector<std::string> out;
        for (auto& entry : console.take()) {
            if (entry.rfind("🔍 [CPU]", 0) != 0) {
                out.push_back(entry);
            }
        }
        return out;
    }

    VirtualMainLoop loop;
    RecordingConsole console;
    FakeWorkspace workspace;
    FakeInputMonitors input;
    FakeServiceConnector connector;
    std::optional<double> load;
    std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor =
        std::make_shared<Lazy<ProcessMonitorClient>>([this] {
            return ProcessMonitorClient::create({loop, console, connector}, serviceName);
        });
    std::shared_ptr<VibeDetector> detector;
};
