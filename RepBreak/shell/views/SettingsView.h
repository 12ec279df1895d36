#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <optional>

#include "RepBreak/shell/AutostartEntry.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
class QVBoxLayout;

// The settings window: a slider over the trigger duration in force, which it stores when moved, the
// start-at-login switch, and what this application is. Laid out by Qt layouts, so it grows with its texts and
// fonts; Esc and Ctrl+W close it.
class SettingsView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(SettingsView)

  public:
    //! `onChange` runs with the new value each time the slider moves, after it was stored. Without an
    //! autostart entry there is no start-at-login switch.
    SettingsView(WorkoutDurationSetting& setting, std::function<void(double seconds)> onChange,
                 AutostartEntry* autostart = nullptr, QWidget* parent = nullptr);

    //! Where the duration in force comes from (the menu's choice lasts until the next start); the window
    //! shows it each time it opens or becomes active. Without it, the stored duration.
    void followRunningDuration(std::function<std::optional<double>()> running);
    //! Appends a section below the others, above "About".
    void addSection(QWidget* section);
    //! Opens the window centred on the screen that holds the pointer.
    void present();

    QSlider* slider() const { return durationSlider; }
    QLabel* label() const { return durationLabel; }
    QCheckBox* startAtLogin() const { return loginSwitch; }
    //! The line saying that changes are not saved; hidden while they are.
    QLabel* notSavedNote() const { return notSaved; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    //! Puts the slider and its label at the duration, storing nothing.
    void showDuration(double seconds);
    void showRunningDuration();
    void showValue(double seconds);
    void showWhetherSaved();
    QGroupBox* workoutSection();
    QGroupBox* loginSection();
    QGroupBox* aboutSection();

    WorkoutDurationSetting& setting;
    std::function<void(double)> onChange;
    std::function<std::optional<double>()> runningDuration;
    AutostartEntry* autostart;
    QVBoxLayout* form = nullptr;
    QSlider* durationSlider = nullptr;
    QLabel* durationLabel = nullptr;
    QLabel* notSaved = nullptr;
    QCheckBox* loginSwitch = nullptr;
    QLabel* loginProblem = nullptr;
};
