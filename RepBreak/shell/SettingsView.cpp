/*
 * Builds a fixed-size window whose slider edits the stored trigger duration. The constructor fills
 * the controls from the setting first and connects the slider last. From then on each move
 * converts the position to seconds, stores it, refreshes the label and the not-saved note, and
 * finally tells the listener, which can therefore already read the new value from the setting.
 */
#include "RepBreak/shell/SettingsView.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "platform/NumberText.h"

namespace {

// The highest slider position: (120 - 15) / 15 = 7, so position 0 means 15 s and position 7 means
// 120 s.
constexpr int steps = static_cast<int>((WorkoutDurationSetting::maximum - WorkoutDurationSetting::minimum) /
                                       WorkoutDurationSetting::step);

// Scales the system's fixed-width font instead of naming a size, so text follows the desktop's
// choice: 10 points at 0.85 gives 8.5.
QFont mono(QFont::Weight weight, qreal scale) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(weight);
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

}  // namespace

SettingsView::SettingsView(WorkoutDurationSetting& setting, std::function<void(double)> onChange,
                           QWidget* parent)
    : QWidget(parent), setting(setting), onChange(std::move(onChange)) {
    setWindowTitle(tr("Rep-Break Settings"));
    setFixedSize(350, 180);

    auto* workout = new QGroupBox(tr("Workout Settings"));
    auto* workoutLayout = new QVBoxLayout(workout);
    durationLabel = new QLabel;
    durationLabel->setFont(mono(QFont::Normal, 1.0));
    durationSlider = new QSlider(Qt::Horizontal);
    // The slider counts steps of 15 s from 15 s, so it can only offer the eight allowed values.
    durationSlider->setRange(0, steps);
    durationSlider->setSingleStep(1);
    durationSlider->setPageStep(1);
    durationSlider->setTickPosition(QSlider::TicksBelow);
    workoutLayout->addWidget(durationLabel);
    workoutLayout->addWidget(durationSlider);

    auto* about = new QGroupBox(tr("About"));
    auto* aboutLayout = new QVBoxLayout(about);
    auto* version = new QLabel("Rep-Break v1.0");
    version->setFont(mono(QFont::Normal, 1.0));
    auto* motto = new QLabel(tr("Developer fitness for the vibe coding era"));
    motto->setFont(mono(QFont::Normal, 0.85));
    motto->setForegroundRole(QPalette::PlaceholderText);
    aboutLayout->addWidget(version);
    aboutLayout->addWidget(motto);

    notSaved = new QLabel;
    notSaved->setWordWrap(true);
    notSaved->setStyleSheet("color: #b00020;");

    auto* form = new QVBoxLayout(this);
    form->addWidget(workout);
    form->addWidget(about);
    form->addWidget(notSaved);

    double stored = setting.value();
    // A stored value between two steps moves the slider to the nearest one, while the label shows
    // the value itself: 50 gives lround(35 / 15) = 2, the position of 45 s. The signal is not
    // connected yet, so opening the window does not overwrite the 50.
    durationSlider->setValue(static_cast<int>(
        std::lround((stored - WorkoutDurationSetting::minimum) / WorkoutDurationSetting::step)));
    showValue(stored);
    showWhetherSaved();
    QObject::connect(durationSlider, &QSlider::valueChanged, this, [this](int position) {
        double seconds = WorkoutDurationSetting::minimum + position * WorkoutDurationSetting::step;
        // The constructor's parameters share these names, so this-> is needed to reach the
        // members; the onChange parameter has already been moved from.
        this->setting.setValue(seconds);
        showValue(seconds);
        showWhetherSaved();
        if (this->onChange) {
            this->onChange(seconds);
        }
    });
}

// The window's size is fixed, so it has to be enlarged by hand. A section that asks for 200 in a
// window 180 high with a spacing of 6 makes it 386. The layout takes ownership of the section by
// giving it this window as parent.
void SettingsView::appendSection(QWidget* section) {
    int height = this->height() + layout()->spacing() +
                 section->sizeHint().expandedTo(section->minimumSize()).height();
    layout()->addWidget(section);
    setFixedSize(width(), height);
}

void SettingsView::showValue(double seconds) {
    durationLabel->setText(
        tr("Trigger after: %1s of waiting").arg(QString::fromStdString(NumberText::truncated(seconds))));
}

void SettingsView::showWhetherSaved() {
    bool saved = setting.isSaved();
    notSaved->setText(saved ? QString()
                            : QString::fromStdString("Changes cannot be saved to " + setting.location() +
                                                     "; they last until Rep-Break quits."));
    notSaved->setVisible(!saved);
    // Room for the note below the two sections.
    setFixedSize(350, saved ? 180 : 230);
}
