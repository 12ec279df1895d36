// The composition root: the real ports of this desktop, handed to the application.

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/history/HistoryDatabase.h"
#include "RepBreak/history/SQLiteHistoryStore.h"
#include "RepBreak/history/StatsCommand.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/panel/FloatingPanelFactory.h"
#include "RepBreak/panel/Symbols.h"
#include "RepBreak/shell/QtTrainerViewFactory.h"
#include "RepBreak/shell/RepBreakApp.h"
#include "RepBreak/shell/ShownTextTranslator.h"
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
#include "platform/linux/notifications/FreedesktopNotifications.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/linux/screens/QtScreens.h"
#include "platform/linux/session/DesktopSession.h"
#include "platform/linux/tray/QtStatusBar.h"

int main(int argc, char** argv) {
    if (auto code =
            StatsCommand::runIfAsked(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr)) {
        return *code;
    }
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName("RepBreak");
    QApplication::setOrganizationName("RepBreak");
    QApplication::setApplicationDisplayName(REPBREAK_DISPLAY_NAME);
    QApplication::setApplicationVersion(REPBREAK_VERSION);
    QApplication::setDesktopFileName(REPBREAK_BUNDLE_IDENTIFIER);
    ShownTextTranslator translator;
    if (translator.loadFor(QLocale(), ShownTextTranslator::installedFolder())) {
        QApplication::installTranslator(&translator);
    }

    StdoutConsole console;
    QtMainLoop mainLoop;
    QtApplication application;
    QtBundle bundle;
    std::string bundleIdentifier = bundle.identifier().value_or(REPBREAK_BUNDLE_IDENTIFIER);

    DesktopSession::Environment session = DesktopSession::Environment::fromProcess();
    session.ownAppId = REPBREAK_BUNDLE_IDENTIFIER;  // the desktop file name, which Qt gives as app id
    session.ownWindowClass = QApplication::applicationName().toStdString();
    QtAlerts alerts;
    std::unique_ptr<DesktopSession> desktop = DesktopSession::choose(session, console, alerts);

    DBusServiceConnector connector;
    std::string serviceName = bundleIdentifier + ProcessMonitorNames::serviceSuffix;
    auto processMonitor = std::make_shared<Lazy<ProcessMonitorClient>>([&] {
        return ProcessMonitorClient::create({mainLoop, console, connector}, serviceName);
    });

    SessionBusLink notificationBus("repbreak-notifications");
    FreedesktopNotifications notifications(notificationBus, REPBREAK_DISPLAY_NAME,
                                           QString::fromStdString(bundleIdentifier));
    QtSettings settings("RepBreak");
    WorkoutDurationSetting workoutDuration(settings);
    QtShortTimeFormatter timeFormatter;

    SQLiteHistoryStore historyStore(
        {mainLoop, console}, HistoryDatabase::defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
    auto history = WorkoutHistory::create({mainLoop, console, historyStore});
    history->open();

    Symbols symbols(console);
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    QtTrainerViewFactory trainerViews({mainLoop, console, catalogue, symbols, history.get()});
    FloatingPanelFactory panelWindows;
    QtScreens screens;
    QtStatusBar statusBar(
        [&symbols](const std::string& name) { return RepBreakApp::iconForSymbol(symbols, name); });

    RepBreakApp app({mainLoop, console, application, desktop->accessibilityTrust(), statusBar, notifications,
                     alerts, bundle, desktop->workspace(), desktop->inputMonitors(), settings, timeFormatter,
                     panelWindows, screens, trainerViews, processMonitor, random, history.get()},
                    workoutDuration);
    statusBar.setMiddleClickAction([&app] { app.openSettings(); });
    return app.run();
}
