/*
 * Asks the platform whether input access is granted and, when the caller finds it is not, explains
 * this in a modal alert and ends the application.
 */
#include "RepBreak/shell/InputAccessCheck.h"

#include <string>

bool InputAccessCheck::isTrusted() {
    bool trusted = ports.accessibilityTrust.isTrusted(true);
    if (!trusted) {
        ports.console.print("📥 App is waiting for user to toggle Accessibility switch");
    }
    return trusted;
}

void InputAccessCheck::explainAndQuit() {
    Alerts::Alert alert;
    alert.style = Alerts::Style::warning;
    alert.messageText = "Rep-Break Needs Accessibility Permissions";
    alert.informativeText =
        "Rep-Break monitors your keyboard activity to detect when you're waiting for AI tools.\n"
        "\n"
        "This desktop session lets Rep-Break see neither your typing nor when your input goes idle. "
        "The help page explains how to grant input access on your desktop; start Rep-Break again "
        "afterwards.";
    // The order matters: the first button is the one compared with firstButtonReturn below.
    alert.buttons = {"Open System Settings", "Quit"};
    if (ports.alerts.runModal(alert) == Alerts::firstButtonReturn) {
        // This desktop's counterpart of the privacy settings page: the bundle's page on input access.
        if (auto url = ports.bundle.urlForResource("help/input-access.html")) {
            ports.workspace.openURL(*url);
        }
    }
    // Reached whichever button was chosen, and also when the bundle has no help page.
    ports.application.terminate();
}
