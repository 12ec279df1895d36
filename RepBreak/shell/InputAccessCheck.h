#pragma once

#include "platform/AccessibilityTrust.h"
#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Console.h"
#include "platform/Workspace.h"

// Whether the desktop lets the application see the user's typing or idleness, which every wait depends on;
// without it, an alert that says so, offers the help page and ends the application.
class InputAccessCheck {
  public:
    struct Ports {
        Console& console;
        AccessibilityTrust& accessibilityTrust;
        Alerts& alerts;
        Bundle& bundle;
        Workspace& workspace;
        Application& application;
    };

    explicit InputAccessCheck(Ports ports) : ports(ports) {}

    bool isTrusted();
    void explainAndQuit();

  private:
    Ports ports;
};
