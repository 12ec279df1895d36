// The composition root: the real ports of this desktop, handed to the application.

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/panel/FloatingPanelFactory.h"
#include "RepBreak/panel/Symbols.h"
#include "RepBreak/shell/QtTrainerViewFactory.h"
#include "RepBreak/shell/RepBreakApp.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "RepBreak/workout/ExerciseCatalogue.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/Lazy.h"
#include "platform/linux/app/QtAlerts.h"
#include "platform/linux/app/QtApplication.h"
#include "platform/linux/app/QtBundle.h"
#include "platform/linux/app/QtSettings.h"
#include "platform/linux/app/QtShortTimeFormatter.h"
#include "platform/linux/console/StdoutConsole.h"
#include "platform/linux/dbus/DBusServiceConnector.h"
#include "platform/linux/dbus/SessionBusLink.h"
#include "platform/linux/input/LinuxAccessibilityTrust.h"
#include "platform/linux/input/LinuxInputMonitors.h"
#include "platform/linux/notifications/FreedesktopNotifications.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/linux/screens/QtScreens.h"
#include "platform/linux/tray/QtStatusBar.h"
#include "platform/linux/x11/X11Workspace.h"

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName("RepBreak");
    QApplication::setOrganizationName("RepBreak");
    QApplication::setApplicationDisplayName(REPBREAK_DISPLAY_NAME);
    QApplication::setApplicationVersion(REPBREAK_VERSION);
    QApplication::setDesktopFileName(REPBREAK_BUNDLE_IDENTIFIER);

    StdoutConsole console;
    QtMainLoop mainLoop;
    QtApplication application;
    QtBundle bundle;
    std::string bundleIdentifier = bundle.identifier().value_or(REPBREAK_BUNDLE_IDENTIFIER);

    const char* display = std::getenv("DISPLAY");
    std::optional<std::string> displayName = display ? std::optional<std::string>(display) : std::nullopt;
    std::unique_ptr<X11Workspace> workspace = X11Workspace::fromEnvironment();
    bool waylandSession = std::getenv("WAYLAND_DISPLAY") != nullptr;
    std::unique_ptr<InputMonitors> inputMonitors =
        LinuxInputMonitors::create(displayName, "/dev/input", waylandSession);
    LinuxAccessibilityTrust accessibilityTrust(displayName);

    DBusServiceConnector connector;
    std::string serviceName = bundleIdentifier + ProcessMonitorNames::serviceSuffix;
    auto processMonitor = std::make_shared<Lazy<ProcessMonitorClient>>([&] {
        return ProcessMonitorClient::create({mainLoop, console, connector}, serviceName);
    });

    SessionBusLink notificationBus("repbreak-notifications");
    FreedesktopNotifications notifications(notificationBus, REPBREAK_DISPLAY_NAME,
                                           QString::fromStdString(bundleIdentifier));
    QtAlerts alerts;
    QtSettings settings("RepBreak");
    WorkoutDurationSetting workoutDuration(settings);
    QtShortTimeFormatter timeFormatter;

    Symbols symbols(console);
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    QtTrainerViewFactory trainerViews({mainLoop, console, catalogue, symbols});
    FloatingPanelFactory panelWindows;
    QtScreens screens;
    QtStatusBar statusBar(
        [&symbols](const std::string& name) { return RepBreakApp::iconForSymbol(symbols, name); });

    RepBreakApp app({mainLoop, console, application, accessibilityTrust, statusBar, notifications, alerts,
                     bundle, *workspace, *inputMonitors, settings, timeFormatter, panelWindows, screens,
                     trainerViews, processMonitor, random},
                    workoutDuration);
    statusBar.setMiddleClickAction([&app] { app.openSettings(); });
    return app.run();
}
