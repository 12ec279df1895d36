/*
 * Joins the agents' sessions to the detector, the workout history and the notice presenter.
 * start() creates the sessions and hooks the others to them; until then events are dropped and the
 * presenter does not exist. What an agent asks goes to the detector as text, and the presenter
 * shows what the detector publishes as its notice.
 */
#include "RepBreak/shell/AgentWatch.h"

#include <optional>
#include <utility>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/shell/TrayToolTip.h"
#include "base/WeakCallback.h"

void AgentWatch::start(const std::shared_ptr<VibeDetector>& detector,
                       std::shared_ptr<FloatingPanelController> panel, AgentNoticePresenter::MayShow mayShow,
                       std::function<void()> countChanged) {
    sessions = AgentSessions::create({ports.mainLoop, ports.notices.console});
    if (ports.history) {
        // The history is not owned here, so its callback holds the sessions weakly and answers
        // nullopt once they are gone.
        ports.history->attributeTo(
            [weak = std::weak_ptr<AgentSessions>(sessions)]() -> std::optional<std::string> {
                auto alive = weak.lock();
                return alive ? alive->lastWorkingAgent() : std::nullopt;
            });
    }
    sessions->onChanged =
        whileAlive(std::weak_ptr<VibeDetector>(detector),
                   [](VibeDetector& d, bool anyWorking, const std::optional<AgentCall>& call) {
                       d.agentSessionsChanged(anyWorking, call ? std::optional(call->text()) : std::nullopt);
                   });
    countSubscription =
        sessions->workingCount.subscribe([changed = std::move(countChanged)](int) { changed(); });
    presenter =
        std::make_unique<AgentNoticePresenter>(ports.notices, detector, std::move(panel), std::move(mayShow));
}

void AgentWatch::handle(const AgentEvent& event) {
    if (sessions) {
        sessions->handle(event);
    }
}

// Zero adds no suffix, not even the separator: "Status: Idle" stays as it is.
std::string AgentWatch::withCount(const std::string& status, int working) {
    // Each part is translated on its own where it is shown.
    return working == 0 ? status : status + " · " + TrayToolTip::agentsWorking(working);
}
