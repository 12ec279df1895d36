#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>

#include "RepBreak/shell/WorkoutDurationSetting.h"

class QLabel;
class QSlider;

// The settings window: a slider over the stored trigger duration, and what this application is.
class SettingsView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(SettingsView)

  public:
    //! `onChange` runs with the new value each time the slider moves, after it was stored.
    SettingsView(WorkoutDurationSetting& setting, std::function<void(double seconds)> onChange,
                 QWidget* parent = nullptr);

    //! Adds a section below the others; the window grows by its height.
    void appendSection(QWidget* section);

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
