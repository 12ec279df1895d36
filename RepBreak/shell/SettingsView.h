#pragma once

#include <QWidget>
#include <functional>

#include "RepBreak/shell/WorkoutDurationSetting.h"

class QLabel;
class QSlider;

// The settings window: a slider over the stored trigger duration, and what this application is.
class SettingsView : public QWidget {
  public:
    //! `onChange` runs with the new value each time the slider moves, after it was stored.
    SettingsView(WorkoutDurationSetting& setting, std::function<void(double seconds)> onChange,
                 QWidget* parent = nullptr);

    QSlider* slider() const { return durationSlider; }
    QLabel* label() const { return durationLabel; }
    //! The line saying that changes are not saved; hidden while they are.
    QLabel* notSavedNote() const { return notSaved; }

  private:
    void showValue(double seconds);
    void showWhetherSaved();

    WorkoutDurationSetting& setting;
    std::function<void(double)> onChange;
    QSlider* durationSlider = nullptr;
    QLabel* durationLabel = nullptr;
    QLabel* notSaved = nullptr;
};
