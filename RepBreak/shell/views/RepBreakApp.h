#pragma once

#include <QIcon>
#include <memory>
#include <string>

#include "RepBreak/shell/AppDelegate.h"

class AgentHooks;
class AutostartEntry;
class SettingsView;
class Symbols;
class WorkoutDurationSetting;

// The application structure on Qt: makes the one delegate, runs its launch, the event loop and its
// termination, and hosts the settings window (opened by a middle click on the tray icon).
class RepBreakApp {
  public:
    //! Without an autostart entry the settings window has no start-at-login switch.
    RepBreakApp(AppDelegate::Ports ports, WorkoutDurationSetting& setting,
                AutostartEntry* autostart = nullptr);
    ~RepBreakApp();
    RepBreakApp(const RepBreakApp&) = delete;
    RepBreakApp& operator=(const RepBreakApp&) = delete;

    //! Launch, event loop, termination; the process's exit code.
    int run();
    //! Opens the settings window, centred on the pointer's screen.
    void openSettings();
    //! Gives the settings window its switches for the agents' hooks.
    void showAgentHooks(const AgentHooks& hooks) { agentHooks = &hooks; }

    const std::shared_ptr<AppDelegate>& delegate() const { return appDelegate; }

    //! The status icon: the symbol's glyph in the icon font, drawn at the sizes trays ask for.
    static QIcon iconForSymbol(Symbols& symbols, const std::string& name);

  private:
    WorkoutDurationSetting& setting;
    WorkoutHistory* history;
    AutostartEntry* autostart;
    const AgentHooks* agentHooks = nullptr;
    std::shared_ptr<AppDelegate> appDelegate;
    std::unique_ptr<SettingsView> settingsView;
};
