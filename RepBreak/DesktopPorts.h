/*
 * Builds the desktop's concrete ports as members of one struct and hands them to the delegate
 * through appPorts(). Members initialise in declaration order, whatever the constructor's list
 * says, so an initialiser may use only what stands above it: consoles and main loop first, then
 * the Qt application, the identity, the chosen desktop, and last the views and panels. Moving a
 * member can make another one read something not yet constructed.
 */
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/history/sqlite/HistoryDatabase.h"
#include "RepBreak/history/sqlite/SQLiteHistoryStore.h"
#include "RepBreak/shell/AppDelegate.h"
#include "RepBreak/shell/AutostartEntry.h"
#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "RepBreak/shell/views/QtTrainerViewFactory.h"
#include "RepBreak/shell/views/RepBreakApp.h"
#include "RepBreak/widgets/SightGate.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/ExerciseCatalogue.h"
#include "base/Lazy.h"
#include "interface/ProcessMonitorNames.h"
#include "platform/linux/alerts/QtAlerts.h"
#include "platform/linux/application/QtApplication.h"
#include "platform/linux/bundle/QtBundle.h"
#include "platform/linux/common/dbus/SessionBusLink.h"
#include "platform/linux/compositor/XRenderLayerCompositor.h"
#include "platform/linux/console/CondensedConsole.h"
#include "platform/linux/console/StdoutConsole.h"
#include "platform/linux/mainloop/QtMainLoop.h"
#include "platform/linux/notifications/FreedesktopNotifications.h"
#include "platform/linux/panelwindow/PanelWindowChooser.h"
#include "platform/linux/presence/DesktopScreenPresence.h"
#include "platform/linux/quiet/DesktopDoNotDisturb.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/linux/screens/QtScreens.h"
#include "platform/linux/service/DBusServiceConnector.h"
#include "platform/linux/session/DesktopSession.h"
#include "platform/linux/settings/QtSettings.h"
#include "platform/linux/time/QtShortTimeFormatter.h"
#include "platform/linux/tray/QtStatusBar.h"

// The real ports of this desktop, for the composition root. The members are made in the order they need
// each other and go in the reverse order, after the application that uses them.
struct DesktopPorts {
    //! A condensed log keeps a log that lasts all day (the journal, a session's file) readable.
    DesktopPorts(const std::string& executable, bool condensedLog)
        : condensedConsole(condensedLog ? std::make_unique<CondensedConsole>(stdoutConsole, mainLoop)
                                        : nullptr),
          autostart(AutostartEntry::configHomeFromEnvironment(), bundleIdentifier, executable) {}
    // `console` refers to a sibling member and two lambdas capture `this`, so a copy would point
    // into the object it came from. Deleting the copy also leaves the struct without a move.
    DesktopPorts(const DesktopPorts&) = delete;
    DesktopPorts& operator=(const DesktopPorts&) = delete;

    //! The ports the application's delegate is made with.
    AppDelegate::Ports appPorts() {
        // history, activeWindow and presence go in as plain pointers and stay owned here, so this
        // struct has to outlive the delegate.
        return {.mainLoop = mainLoop,
                .console = console,
                .application = application,
                .accessibilityTrust = desktop->accessibilityTrust(),
                .statusBar = statusBar,
                .notifications = notifications,
                .alerts = alerts,
                .bundle = bundle,
                .workspace = desktop->workspace(),
                .inputMonitors = desktop->inputMonitors(),
                .settings = settings,
                .timeFormatter = timeFormatter,
                .panelWindows = panelWindows,
                .screens = screens,
                .trainerViews = trainerViews,
                .processMonitor = processMonitor,
                .random = random,
                .history = history.get(),
                .quiet = quiet,
                .activeWindow = &desktop->activeWindow(),
                .presence = &presence};
    }

    StdoutConsole stdoutConsole;
    QtMainLoop mainLoop;
    // Null unless the constructor asks for a condensed log. It is built from stdoutConsole and
    // mainLoop, so both stand above it and are destroyed after it.
    std::unique_ptr<CondensedConsole> condensedConsole;
    // Bound once, so the members below log through the condensed console when there is one. The
    // cast gives the conditional a common type, which two sibling classes do not have by
    // themselves.
    Console& console = condensedConsole ? static_cast<Console&>(*condensedConsole) : stdoutConsole;
    QtApplication application;
    QtBundle bundle;
    // The compiled-in identifier stands in when the bundle has none. The service name, the
    // notifications and the autostart entry use this value, so it comes before them.
    std::string bundleIdentifier = bundle.identifier().value_or(REPBREAK_BUNDLE_IDENTIFIER);

    // Comes after `application`, because ownSession() asks QApplication for its name.
    DesktopSession::Environment session = ownSession();
    QtAlerts alerts;
    // Needs `session` and `alerts` from above; `quiet`, `panelWindows` and appPorts() then take
    // their parts from the desktop chosen here.
    std::unique_ptr<DesktopSession> desktop = DesktopSession::choose(session, console, alerts);
    DesktopDoNotDisturb doNotDisturb;
    std::shared_ptr<QuietMonitor> quiet =
        std::make_shared<QuietMonitor>(QuietMonitor::Ports{.mainLoop = mainLoop,
                                                           .console = console,
                                                           .doNotDisturb = doNotDisturb,
                                                           .activeWindow = desktop->activeWindow()});

    DBusServiceConnector connector;
    // LoadScout's main listens under REPBREAK_BUNDLE_IDENTIFIER with the same suffix; the two
    // names have to match for the client to reach the service.
    std::string serviceName = bundleIdentifier + ProcessMonitorNames::serviceSuffix;
    // The factory reads the loop, console, connector and service name through `this` when it runs,
    // not here, so those members must still be alive then.
    std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor =
        std::make_shared<Lazy<ProcessMonitorClient>>([this] {
            return ProcessMonitorClient::create(
                {.mainLoop = mainLoop, .console = console, .connector = connector}, serviceName);
        });

    SessionBusLink notificationBus{"repbreak-notifications"};
    FreedesktopNotifications notifications{notificationBus, REPBREAK_DISPLAY_NAME,
                                           QString::fromStdString(bundleIdentifier)};
    QtSettings settings{"RepBreak", console};
    WorkoutDurationSetting workoutDuration{settings};
    QtShortTimeFormatter timeFormatter;
    AutostartEntry autostart;

    // getenv() returns null for an unset variable, so defaultPath() has to cope with null for
    // either argument.
    SQLiteHistoryStore historyStore{
        {.mainLoop = mainLoop, .console = console},
        HistoryDatabase::defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))};
    // Works on historyStore, which is therefore declared first and destroyed later.
    std::shared_ptr<WorkoutHistory> history =
        openedHistory({.mainLoop = mainLoop, .console = console, .store = historyStore});

    Symbols symbols{console};
    SystemRandomSource random;
    ExerciseCatalogue catalogue{random};
    XRenderLayerCompositor compositor;
    // Gets plain pointers to the history and the compositor, so both must be declared above it.
    QtTrainerViewFactory trainerViews{{.mainLoop = mainLoop,
                                       .console = console,
                                       .catalogue = catalogue,
                                       .symbols = symbols,
                                       .journal = history.get(),
                                       .compositor = &compositor}};
    DesktopScreenPresence presence;
    // The gate is made from `presence`, which therefore stands directly above.
    PanelWindowChooser panelWindows{desktop->wayland(), SightGate::gating(presence)};
    QtScreens screens;
    // The callback finds `symbols` through `this`, so the symbols have to outlive the status bar.
    QtStatusBar statusBar{
        [this](const std::string& name) { return RepBreakApp::iconForSymbol(symbols, name); }};

  private:
    static DesktopSession::Environment ownSession() {
        DesktopSession::Environment session = DesktopSession::Environment::fromProcess();
        session.ownAppId = REPBREAK_BUNDLE_IDENTIFIER;  // the desktop file name, which Qt gives as app id
        session.ownWindowClass = QApplication::applicationName().toStdString();
        return session;
    }

    static std::shared_ptr<WorkoutHistory> openedHistory(WorkoutHistory::Ports ports) {
        // open() runs before the pointer is handed out, so neither the trainer views nor the
        // delegate gets a history on which it was not yet called.
        auto made = WorkoutHistory::create(ports);
        made->open();
        return made;
    }
};
