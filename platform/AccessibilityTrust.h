#pragma once

// Whether this process may observe global key events, which the wait detection depends on.
class AccessibilityTrust {
  public:
    virtual ~AccessibilityTrust() = default;
    //! True when key events addressed to other applications can be observed. With prompt, the platform
    //! may offer the user its own way to grant access, where it has one.
    virtual bool isTrusted(bool prompt) = 0;
};
