#pragma once

#include <vector>

#include "platform/Alerts.h"
#include "platform/testing/RecordingConsole.h"

// Answers every alert with `response` at once and keeps the alerts shown.
class FakeAlerts final : public Alerts {
  public:
    explicit FakeAlerts(RecordingConsole& console) : console(console) {}

    int runModal(const Alert& alert) override {
        shown.push_back(alert);
        console.mark("alert(" + alert.messageText + ")");
        return response;
    }

    RecordingConsole& console;
    int response = firstButtonReturn;
    std::vector<Alert> shown;
};
