#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RepBreak/agents/AgentCall.h"
#include "RepBreak/agents/AgentSession.h"
#include "base/Published.h"
#include "interface/AgentEvent.h"
#include "platform/Console.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

// The coding agents' sessions as their hooks report them: one is working from a prompt or a tool step
// until it asks for an approval or ends its turn. A working session that falls silent (an agent killed
// mid-turn sends nothing more) stops counting after `silenceLimit`. Main thread only.
class AgentSessions : public std::enable_shared_from_this<AgentSessions> {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
    };
    //! What an event means for its session.
    enum class Meaning { working, needsApproval, done, ended, none };
    //! Told after each event that changed a session: whether any works now, and the call, if the event
    //! was one.
    using Changed = std::function<void(bool anyWorking, const std::optional<AgentCall>& call)>;

    //! Longer than any gap between two events of a turn that is still going (a long build between a
    //! tool's start and its end, a long answer); past it the CPU decides again, so a turn that really runs
    //! on and burns CPU is still seen.
    static constexpr std::chrono::seconds silenceLimit{300};
    //! A session that is not working is listed this long after its last event, then forgotten.
    static constexpr std::chrono::seconds memoryLimit{3600};
    //! At most this many sessions are kept; the longest unheard goes first.
    static constexpr std::size_t sessionLimit = 64;

    static std::shared_ptr<AgentSessions> create(Ports ports);
    AgentSessions(const AgentSessions&) = delete;
    AgentSessions& operator=(const AgentSessions&) = delete;

    static Meaning meaning(const AgentEvent& event);
    //! The last part of a working folder, fit to be shown: "repbreak" for "/home/ann/src/repbreak/".
    static std::string folderName(const std::string& folder);
    //! Text from outside on one line fit for a terminal or a panel: control characters become '?'.
    static std::string printable(std::string_view text);
    //! How a state reads in the log and in --status: "working", "needs your approval", "done", "silent".
    static const char* stateText(AgentSession::State state);

    void handle(const AgentEvent& event);
    //! The agent the user last waited on: the one whose session worked last, within `attributionLimit`.
    std::optional<std::string> lastWorkingAgent() const;
    //! Longer than a wait and the workout that follows it.
    static constexpr std::chrono::seconds attributionLimit{600};
    //! The known sessions, the longest known first.
    std::vector<AgentSession> sessions() const;

    //! How many sessions are working.
    Published<int> workingCount{0};
    Changed onChanged;

  private:
    using Key = std::pair<std::string, std::string>;  // agent, session id

    explicit AgentSessions(Ports ports);
    void enter(AgentSession& session, AgentSession::State state);
    void checkSilence();
    void keepWithinLimit();
    void publish(const std::optional<AgentCall>& call);
    int countWorking() const;

    Ports ports;
    std::map<Key, AgentSession> known;
    std::unique_ptr<Timer> silenceTimer;
};
