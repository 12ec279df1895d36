#pragma once

#include <optional>

#include "platform/Application.h"
#include "platform/testing/RecordingConsole.h"

// Marks its calls in the console, so tests see them in order with the output.
class FakeApplication final : public Application {
  public:
    explicit FakeApplication(RecordingConsole& console) : console(console) {}

    void setActivationPolicy(ActivationPolicy newPolicy) override {
        policy = newPolicy;
        console.mark("setActivationPolicy(" + std::to_string(static_cast<int>(newPolicy)) + ")");
    }
    void terminate() override {
        ++terminateRequests;
        console.mark("terminate");
    }

    RecordingConsole& console;
    std::optional<ActivationPolicy> policy;
    int terminateRequests = 0;
};
