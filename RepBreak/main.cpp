// The composition root: the command line first, then the real ports of this desktop, handed to the
// application.

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/history/sqlite/HistoryDatabase.h"
#include "RepBreak/history/sqlite/SQLiteHistoryStore.h"
#include "RepBreak/history/sqlite/StatsCommand.h"
#include "RepBreak/panel/views/FloatingPanelFactory.h"
#include "RepBreak/shell/AutostartEntry.h"
#include "RepBreak/shell/CommandLine.h"
#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "RepBreak/shell/views/QtTrainerViewFactory.h"
#include "RepBreak/shell/views/RepBreakApp.h"
#include "RepBreak/shell/views/ShownTextTranslator.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/ExerciseCatalogue.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/Lazy.h"
#include "platform/linux/alerts/QtAlerts.h"
#include "platform/linux/application/QtApplication.h"
#include "platform/linux/bundle/QtBundle.h"
#include "platform/linux/console/StdoutConsole.h"
#include "platform/linux/dbus/ApplicationBus.h"
#include "platform/linux/dbus/DBusServiceConnector.h"
#include "platform/linux/dbus/SessionBusLink.h"
#include "platform/linux/notifications/FreedesktopNotifications.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/quiet/DesktopDoNotDisturb.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/linux/screens/QtScreens.h"
#include "platform/linux/session/DesktopSession.h"
#include "platform/linux/settings/QtSettings.h"
#include "platform/linux/time/QtShortTimeFormatter.h"
#include "platform/linux/tray/QtStatusBar.h"
#include "platform/linux/x11/X11ActiveWindow.h"

namespace {

constexpr const char* program = "repbreak";

//! The running instance's answer to a command of the command line, as an exit code.
int sendToRunningInstance(int argc, char** argv, const CommandLine::Command& command) {
    QCoreApplication core(argc, argv);
    std::string error;
    switch (ApplicationBus::send(REPBREAK_BUNDLE_IDENTIFIER, std::string(command.option->action),
                                 command.minutes, &error)) {
        case ApplicationBus::Delivery::done:
            std::cout << CommandLine::doneText(command) << std::endl;
            return 0;
        case ApplicationBus::Delivery::notRunning:
            std::cerr << "Rep-Break is not running" << std::endl;
            return 1;
        case ApplicationBus::Delivery::noBus:
            std::cerr << "Rep-Break is not running (no session bus)" << std::endl;
            return 1;
        case ApplicationBus::Delivery::refused:
            break;
    }
    std::cerr << "Rep-Break refused: " << error << std::endl;
    return 1;
}

//! What a command answers in this process; none when it is for the running instance or starts one.
std::optional<int> answerHere(const CommandLine::Command& command) {
    if (command.error) {
        std::cerr << program << ": " << *command.error << "\n" << CommandLine::usage(program) << std::endl;
        return 2;
    }
    if (!command.option || command.option->kind != CommandLine::Kind::local) {
        return std::nullopt;
    }
    if (command.option->action == "stats") {
        return StatsCommand::printUsersHistory(command.has("json"), std::cout, std::cerr);
    }
    if (command.option->action == "help") {
        std::cout << CommandLine::help(program);
    } else if (command.option->action == "version") {
        std::cout << REPBREAK_DISPLAY_NAME << " " << REPBREAK_VERSION << std::endl;
    }
    return 0;
}

std::string executablePath(const char* fallback) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(fallback) : self.string();
}

// No display name: Qt would append it to every window title ("Rep-Break Settings — Rep-Break").
void nameApplication() {
    QApplication::setApplicationName("RepBreak");
    QApplication::setOrganizationName("RepBreak");
    QApplication::setApplicationVersion(REPBREAK_VERSION);
    QApplication::setDesktopFileName(REPBREAK_BUNDLE_IDENTIFIER);
}

//! Takes the bus name for `delegate`'s actions; true when another instance holds it and was asked to show
//! its trainer instead.
bool handedOver(ApplicationBus& applicationBus, std::shared_ptr<AppDelegate>& delegate) {
    auto claim = applicationBus.claim([&delegate](const std::string& action, std::optional<int> minutes) {
        return delegate && delegate->activateAction(action, minutes);
    });
    if (claim != ApplicationBus::Claim::taken) {
        return false;
    }
    bool shown = ApplicationBus::send(REPBREAK_BUNDLE_IDENTIFIER, "show-trainer", std::nullopt) ==
                 ApplicationBus::Delivery::done;
    std::cout << (shown ? "Rep-Break is already running: showing its trainer"
                        : "Rep-Break is already running")
              << std::endl;
    return true;
}

int runApplication(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    nameApplication();

    ApplicationBus applicationBus(REPBREAK_BUNDLE_IDENTIFIER);
    std::shared_ptr<AppDelegate> delegate;
    if (handedOver(applicationBus, delegate)) {
        return 0;
    }

    StdoutConsole console;
    QtMainLoop mainLoop;
    QtApplication application;
    QtBundle bundle;
    std::string bundleIdentifier = bundle.identifier().value_or(REPBREAK_BUNDLE_IDENTIFIER);

    ShownTextTranslator translator;
    if (translator.loadFor(QLocale(), ShownTextTranslator::installedFolder())) {
        QApplication::installTranslator(&translator);
    }

    DesktopSession::Environment session = DesktopSession::Environment::fromProcess();
    session.ownAppId = REPBREAK_BUNDLE_IDENTIFIER;  // the desktop file name, which Qt gives as app id
    session.ownWindowClass = QApplication::applicationName().toStdString();
    QtAlerts alerts;
    std::unique_ptr<DesktopSession> desktop = DesktopSession::choose(session, console, alerts);
    X11ActiveWindow activeWindow(session.display);
    DesktopDoNotDisturb doNotDisturb;
    auto quiet =
        std::make_shared<QuietMonitor>(QuietMonitor::Ports{mainLoop, console, doNotDisturb, activeWindow});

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
    AutostartEntry autostart(AutostartEntry::configHomeFromEnvironment(), bundleIdentifier,
                             executablePath(argv[0]));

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

    RepBreakApp app({mainLoop,
                     console,
                     application,
                     desktop->accessibilityTrust(),
                     statusBar,
                     notifications,
                     alerts,
                     bundle,
                     desktop->workspace(),
                     desktop->inputMonitors(),
                     settings,
                     timeFormatter,
                     panelWindows,
                     screens,
                     trainerViews,
                     processMonitor,
                     random,
                     history.get(),
                     quiet,
                     &activeWindow},
                    workoutDuration, &autostart);
    delegate = app.delegate();
    statusBar.setMiddleClickAction([&app] { app.openSettings(); });
    return app.run();
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine::Command command = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (auto code = answerHere(command)) {
        return *code;
    }
    if (!command.starts()) {
        return sendToRunningInstance(argc, argv, command);
    }
    return runApplication(argc, argv);
}
