/*
 * Builds a settings window from grouped sections and keeps a slider, its label and a stored
 * duration in step. A slider move goes from position to seconds, into the setting, then to the
 * label, the not-saved note and the caller's callback. Durations from outside take the opposite
 * way through showDuration, with the slider's signals blocked so that showing a value does not
 * store it. The shown value is read again when the window is presented or becomes active.
 */
#include "RepBreak/shell/views/SettingsView.h"

#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "base/NumberText.h"

namespace {

// Counts intervals, not positions: the slider runs from 0 to steps inclusive, with position 0
// standing for the minimum.
constexpr int steps = static_cast<int>((WorkoutDurationSetting::maximum - WorkoutDurationSetting::minimum) /
                                       WorkoutDurationSetting::step);

QFont mono(QFont::Weight weight, qreal scale) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(weight);
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

}  // namespace

SettingsView::SettingsView(WorkoutDurationSetting& setting, std::function<void(double)> onChange,
                           AutostartEntry* autostart, QWidget* parent)
    : QWidget(parent), setting(setting), onChange(std::move(onChange)), autostart(autostart) {
    setWindowTitle(tr("Rep-Break Settings"));
    form = new QVBoxLayout(this);
    // The window is as large as its contents ask, and no smaller.
    form->setSizeConstraint(QLayout::SetMinimumSize);
    // Runs before notSaved exists. That works because building the section touches only the slider
    // and its label; the note is first filled by showWhetherSaved below.
    form->addWidget(workoutSection());
    if (autostart) {
        form->addWidget(loginSection());
    }
    form->addWidget(aboutSection());
    notSaved = new QLabel;
    notSaved->setWordWrap(true);
    notSaved->setStyleSheet("color: #b00020;");
    form->addWidget(notSaved);
    form->addStretch(1);
    showWhetherSaved();
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::Cancel), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        QObject::connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

QGroupBox* SettingsView::workoutSection() {
    auto* workout = new QGroupBox(tr("Workout Settings"));
    auto* layout = new QVBoxLayout(workout);
    durationLabel = new QLabel;
    durationLabel->setFont(mono(QFont::Normal, 1.0));
    durationSlider = new QSlider(Qt::Horizontal);
    durationSlider->setRange(0, steps);
    durationSlider->setSingleStep(1);
    // Qt's default page step is 10; with 1, Page Up and Page Down also move a single notch.
    durationSlider->setPageStep(1);
    durationSlider->setTickPosition(QSlider::TicksBelow);
    durationSlider->setMinimumWidth(240);
    layout->addWidget(durationLabel);
    layout->addWidget(durationSlider);

    showDuration(setting.value());
    // Were the minimum 10 and the step 5, position 3 would store 10 + 3 * 5 = 25. The callback
    // comes last, so it finds the setting and the label already updated.
    QObject::connect(durationSlider, &QSlider::valueChanged, this, [this](int position) {
        double seconds = WorkoutDurationSetting::minimum + position * WorkoutDurationSetting::step;
        this->setting.setValue(seconds);
        showValue(seconds);
        showWhetherSaved();
        if (this->onChange) {
            this->onChange(seconds);
        }
    });
    return workout;
}

QGroupBox* SettingsView::loginSection() {
    auto* login = new QGroupBox(tr("Desktop"));
    auto* layout = new QVBoxLayout(login);
    loginSwitch = new QCheckBox(tr("Start at login"));
    loginSwitch->setChecked(autostart->isEnabled());
    loginSwitch->setToolTip(QString::fromStdString(autostart->path().string()));
    loginProblem = new QLabel;
    loginProblem->setWordWrap(true);
    loginProblem->hide();
    layout->addWidget(loginSwitch);
    layout->addWidget(loginProblem);
    // The change can fail, so the switch ends up at what isEnabled reports afterwards, not at what
    // was clicked. A later success clears and hides the message.
    QObject::connect(loginSwitch, &QCheckBox::toggled, this, [this](bool on) {
        std::optional<std::string> problem = this->autostart->setEnabled(on);
        loginProblem->setText(problem ? tr("Could not change %1: %2")
                                            .arg(QString::fromStdString(this->autostart->path().string()),
                                                 QString::fromStdString(*problem))
                                      : QString());
        loginProblem->setVisible(problem.has_value());
        // Putting the switch back would emit toggled and call setEnabled a second time.
        QSignalBlocker quiet(loginSwitch);
        loginSwitch->setChecked(this->autostart->isEnabled());
    });
    return login;
}

QGroupBox* SettingsView::aboutSection() {
    auto* about = new QGroupBox(tr("About"));
    auto* layout = new QVBoxLayout(about);
    auto* version = new QLabel("Rep-Break v1.0");
    version->setFont(mono(QFont::Normal, 1.0));
    auto* motto = new QLabel(tr("Developer fitness for the vibe coding era"));
    motto->setFont(mono(QFont::Normal, 0.85));
    motto->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(version);
    layout->addWidget(motto);
    return about;
}

void SettingsView::followRunningDuration(std::function<std::optional<double>()> running) {
    runningDuration = std::move(running);
    showRunningDuration();
}

void SettingsView::showDuration(double seconds) {
    QSignalBlocker quiet(durationSlider);
    durationSlider->setValue(static_cast<int>(
        std::lround((seconds - WorkoutDurationSetting::minimum) / WorkoutDurationSetting::step)));
    showValue(seconds);
}

// Falls back on the stored setting both when no source was given and when the source has no value
// at the moment.
void SettingsView::showRunningDuration() {
    std::optional<double> running = runningDuration ? runningDuration() : std::nullopt;
    showDuration(running.value_or(setting.value()));
}

// ActivationChange is also sent when the window loses activation, hence the isActiveWindow test.
void SettingsView::changeEvent(QEvent* event) {
    // The menu may have changed the duration while the window was open behind another.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        showRunningDuration();
    }
    QWidget::changeEvent(event);
}

// With the login section the form holds 5 items, so the new one goes in at index 2, where "About"
// was. A second call sees 6 items and uses index 3, which keeps sections in the order they were
// added.
void SettingsView::addSection(QWidget* section) {
    // Above "About", the note and the closing stretch.
    form->insertWidget(form->count() - 3, section);
}

void SettingsView::present() {
    showRunningDuration();
    // The centring below reads size(), so the window has to take the size of its contents first.
    adjustSize();
    // screenAt gives null when the pointer lies on no known screen.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // Qt keeps a window on the screen it was made for; tell it which one first.
        setScreen(screen);
        // On an area of 1920 x 1040 at the origin the centre is (959, 519), so a 400 x 300 window
        // moves to (759, 369).
        QRect area = screen->availableGeometry();
        QSize size = this->size();
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void SettingsView::showValue(double seconds) {
    durationLabel->setText(
        tr("Trigger after: %1s of waiting").arg(QString::fromStdString(NumberText::truncated(seconds))));
}

void SettingsView::showWhetherSaved() {
    bool saved = setting.isSaved();
    notSaved->setText(saved ? QString()
                            : tr("Changes cannot be saved to %1; they last until Rep-Break quits.")
                                  .arg(QString::fromStdString(setting.location())));
    notSaved->setVisible(!saved);
}
