#pragma once

#include <QIcon>
#include <memory>
#include <string>

#include "RepBreak/panel/Symbols.h"
#include "RepBreak/shell/AppDelegate.h"
#include "RepBreak/shell/SettingsView.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"

// The application structure on Qt: makes the one delegate, runs its launch, the event loop and its
// termination, and hosts the settings window (opened by a middle click on the tray icon).
class RepBreakApp {
  public:
    RepBreakApp(AppDelegate::Ports ports, WorkoutDurationSetting& setting);

    //! Launch, event loop, termination; the process's exit code.
    int run();
    void openSettings();

    const std::shared_ptr<AppDelegate>& delegate() const { return appDelegate; }

    //! The status icon: the symbol's glyph in the icon font, drawn at the sizes trays ask for.
    static QIcon iconForSymbol(Symbols& symbols, const std::string& name);

  private:
    WorkoutDurationSetting& setting;
    WorkoutHistory* history;
    std::shared_ptr<AppDelegate> appDelegate;
    std::unique_ptr<SettingsView> settingsView;
};
