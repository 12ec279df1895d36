/*
 * Answers each trust query from a settable flag and logs its prompt argument in order.
 */
#pragma once

#include <vector>

#include "platform/AccessibilityTrust.h"

class FakeAccessibilityTrust final : public AccessibilityTrust {
  public:
    bool isTrusted(bool prompt) override {
        prompts.push_back(prompt);
        return trusted;
    }

    bool trusted = true;
    std::vector<bool> prompts;
};
