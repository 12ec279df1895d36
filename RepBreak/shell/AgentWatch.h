#pragma once

#include <functional>
#include <memory>
#include <string>

#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/shell/AgentNoticePresenter.h"
#include "base/Published.h"
#include "interface/AgentEvent.h"

class FloatingPanelController;
class VibeDetector;
class WorkoutHistory;

// The coding agents' sessions as the application follows them: the detector hears whether any works and
// what one asks of the user, the history credits each workout to the agent that worked last, and the
// panel and a notification show what an agent asks. Main thread only.
class AgentWatch {
  public:
    struct Ports {
        MainLoop& mainLoop;
        AgentNoticePresenter::Ports notices;
        WorkoutHistory* history;
    };

    explicit AgentWatch(Ports ports) : ports(ports) {}

    //! From now on events reach the detector, the panel and the history; `countChanged` runs on each
    //! change of the number of sessions that work.
    void start(const std::shared_ptr<VibeDetector>& detector, std::shared_ptr<FloatingPanelController> panel,
               AgentNoticePresenter::MayShow mayShow, std::function<void()> countChanged);
    //! An event a hook sent; nothing before start().
    void handle(const AgentEvent& event);
    int workingCount() const { return sessions ? sessions->workingCount.get() : 0; }
    //! Whether the notification is the latest agent notice's.
    bool sentNotice(const std::string& identifier) const { return presenter && presenter->sent(identifier); }
    const std::shared_ptr<AgentSessions>& agentSessions() const { return sessions; }

    //! The status line with the number of sessions that work, if any ("In: kitty · 2 agents working").
    static std::string withCount(const std::string& status, int working);

  private:
    Ports ports;
    std::shared_ptr<AgentSessions> sessions;
    std::unique_ptr<AgentNoticePresenter> presenter;
    Subscription countSubscription;
};
