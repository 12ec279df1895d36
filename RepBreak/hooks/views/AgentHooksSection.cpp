/*
 * Builds one checkbox per agent and ties it to that agent's settings file. A user's click installs
 * or removes the hooks, shows the reason if that failed, and then reads all the states back from
 * the files. The files are thus the only truth, and a checkbox merely mirrors them.
 */
#include "RepBreak/hooks/views/AgentHooksSection.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Keeps a reference to the hooks, which must outlive this widget.
AgentHooksSection::AgentHooksSection(const AgentHooks& hooks, QWidget* parent)
    : QGroupBox(tr("Agents"), parent), hooks(hooks) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Hooks that tell Rep-Break when the agent works:")));
    for (std::string_view name : AgentHooks::agents()) {
        std::string agent(name);
        auto* button = new QCheckBox(QString::fromUtf8(
            AgentHooks::title(agent).data(), static_cast<qsizetype>(AgentHooks::title(agent).size())));
        button->setToolTip(QString::fromStdString(hooks.settingsPath(agent).string()));
        switches[agent] = button;
        layout->addWidget(button);
        // The agent's name is captured by value, since the loop's string is gone when the click
        // comes.
        QObject::connect(button, &QCheckBox::toggled, this, [this, agent](bool on) { change(agent, on); });
    }
    problemLine = new QLabel;
    problemLine->setWordWrap(true);
    problemLine->hide();
    layout->addWidget(problemLine);
    showStates();
}

void AgentHooksSection::change(const std::string& agent, bool on) {
    AgentHooks::Outcome outcome = on ? hooks.install(agent) : hooks.remove(agent);
    problemLine->setText(outcome.error ? tr("%1 left as it is: %2")
                                             .arg(QString::fromStdString(outcome.file.string()),
                                                  QString::fromStdString(*outcome.error))
                                       : QString());
    problemLine->setVisible(outcome.error.has_value());
    // The window's layout keeps to minimum sizes, and a wrapped line's comes from its width.
    problemLine->setMinimumHeight(
        outcome.error ? problemLine->heightForWidth(layout()->contentsRect().width()) : 0);
    window()->adjustSize();
    // After a failed change this puts the switch back to what the file holds.
    showStates();
}

void AgentHooksSection::showEvent(QShowEvent* event) {
    showStates();
    QGroupBox::showEvent(event);
}

void AgentHooksSection::showStates() {
    for (auto& [agent, button] : switches) {
        // Without the blocker, setChecked would emit toggled and so edit the settings file again.
        QSignalBlocker quiet(button);
        button->setChecked(hooks.installed(agent));
    }
}
