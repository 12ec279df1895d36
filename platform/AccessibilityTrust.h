#pragma once

// Whether this process may observe the user's global key presses.
class AccessibilityTrust {
  public:
    virtual ~AccessibilityTrust() = default;
    //! With prompt, the platform may offer the user its own way to grant access when not yet trusted.
    virtual bool isTrusted(bool prompt) = 0;
};
