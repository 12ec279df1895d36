#pragma once

#include <QCoreApplication>
#include <QGroupBox>
#include <map>
#include <string>

#include "RepBreak/hooks/AgentHooks.h"

class QCheckBox;
class QLabel;

// The settings window's "Agents" section: a switch per coding agent that adds RepBreak's hooks to the
// agent's settings file or takes them out, as --install-hooks and --remove-hooks do. Each switch shows
// what the file holds each time the window opens (the command line may have changed it meanwhile), and
// again after each change.
class AgentHooksSection : public QGroupBox {
    Q_DECLARE_TR_FUNCTIONS(AgentHooksSection)

  public:
    explicit AgentHooksSection(const AgentHooks& hooks, QWidget* parent = nullptr);

    QCheckBox* agentSwitch(const std::string& agent) const { return switches.at(agent); }
    QLabel* problem() const { return problemLine; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void change(const std::string& agent, bool on);
    void showStates();

    const AgentHooks& hooks;
    std::map<std::string, QCheckBox*> switches;
    QLabel* problemLine = nullptr;
};
