/*
 * Runs each completion inside the call that takes it, after the request is stored and marked in
 * the console. Outcomes come from public fields set beforehand, and a test plays a notification
 * action by calling the stored handler.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Notifications.h"
#include "platform/testing/RecordingConsole.h"

// Completes every call at once with the outcome the test set, and records the requests.
class FakeNotifications final : public Notifications {
  public:
    struct Request {
        std::string identifier;
        Content content;
    };
    explicit FakeNotifications(RecordingConsole& console) : console(console) {}

    void requestAuthorization(int options, AuthorizationCompletion completion) override {
        requestedOptions.push_back(options);
        console.mark("requestAuthorization");
        // Both values are passed as set, so a test can pair a grant with an error.
        completion(grants, authorizationError);
    }
    void add(const std::string& identifier, const Content& content, AddCompletion completion) override {
        // Kept even when addError reports a failure, so the list holds attempts, not deliveries.
        requests.push_back({identifier, content});
        console.mark("notification");
        completion(addError);
    }

    void setActionHandler(ActionHandler handler) override { onAction = std::move(handler); }

    RecordingConsole& console;
    ActionHandler onAction;
    bool grants = true;
    std::optional<std::string> authorizationError;
    std::optional<std::string> addError;
    std::vector<int> requestedOptions;
    std::vector<Request> requests;
};
