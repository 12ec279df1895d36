#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/panel/FloatingPanelController.h"
#include "RepBreak/shell/AppDelegate.h"
#include "RepBreak/shell/TrainerViewFactory.h"
#include "base/Lazy.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeActiveWindow.h"
#include "platform/testing/FakeAlerts.h"
#include "platform/testing/FakeApplication.h"
#include "platform/testing/FakeBundle.h"
#include "platform/testing/FakeInputMonitors.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/FakeSettings.h"
#include "platform/testing/FakeShortTimeFormatter.h"
#include "platform/testing/FakeStatusBar.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/RecordingPanelWindow.h"
#include "platform/testing/VirtualMainLoop.h"

// Keeps the callbacks the delegate hands to the trainer view, so a test can press the view's buttons.
class CapturingTrainerViewFactory final : public TrainerViewFactory {
  public:
    std::unique_ptr<PanelContent> makeTrainerView(std::shared_ptr<VibeDetector> detector,
                                                  Callbacks given) override {
        // Only a weak reference is kept, so the factory does not prolong the detector's life and a
        // test can see from observed.lock() when its last owner has let go.
        observed = detector;
        // A second call replaces both fields, so they describe the view made last.
        callbacks = std::move(given);
        return std::make_unique<PanelContent>();
    }

    std::weak_ptr<VibeDetector> observed;
    Callbacks callbacks;
};

// The delegate on fakes in virtual time, with the panel's window calls and the platform calls marked in
// the console among the output.
struct ShellHarness {
    explicit ShellHarness(Instant start = VirtualMainLoop::defaultStart()) : loop(start) {
        // By default the connector answers with no value; a test that wants a number puts its own
        // function here.
        connector.answer = [] { return std::optional<double>(); };
        bundle.resources["help/input-access.html"] = "file:///prefix/share/repbreak/help/input-access.html";
    }

    AppDelegate::Ports ports() {
        return {loop,         console,        application, trust,    statusBar,     notifications, alerts,
                bundle,       workspace,      input,       settings, timeFormatter, windows,       screens,
                trainerViews, processMonitor, random,      nullptr,  quiet,         activeWindow,  presence};
    }
    std::shared_ptr<AppDelegate> makeDelegate() {
        delegate = AppDelegate::create(ports());
        return delegate;
    }
    //! A launched delegate with the launch output taken away.
    std::shared_ptr<AppDelegate> launch() {
        makeDelegate()->applicationDidFinishLaunching();
        loop.runPosted();
        console.take();
        return delegate;
    }
    FakeStatusItem& statusItem() { return statusBar.latest(); }
    std::optional<std::string> statusLine() { return statusItem().statusLine(); }
    FloatingPanelController& panel() { return *delegate->panelController(); }

    VirtualMainLoop loop;
    RecordingConsole console;
    FakeApplication application{console};
    FakeAccessibilityTrust trust;
    FakeStatusBar statusBar;
    FakeNotifications notifications{console};
    FakeAlerts alerts{console};
    FakeBundle bundle;
    FakeWorkspace workspace;
    FakeInputMonitors input;
    FakeSettings settings;
    FakeShortTimeFormatter timeFormatter;
    RecordingPanelWindowFactory windows{console, false};
    FakeScreens screens;
    CapturingTrainerViewFactory trainerViews;
    FakeServiceConnector connector;
    std::shared_ptr<Lazy<ProcessMonitorClient>> processMonitor = std::make_shared<
        Lazy<ProcessMonitorClient>>([this] {
        return ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
    });
    SystemRandomSource random;
    //! Set before makeDelegate() to give the delegate a quiet watch and the active window.
    std::shared_ptr<QuietMonitor> quiet;
    ActiveWindow* activeWindow = nullptr;
    //! Set before makeDelegate() to have detection follow whether the screen is seen.
    ScreenPresence* presence = nullptr;
    // Declared last and so released first: when the harness holds the only reference, the delegate
    // goes while the loop and the fakes still exist.
    std::shared_ptr<AppDelegate> delegate;
};
