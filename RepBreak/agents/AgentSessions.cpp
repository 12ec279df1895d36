/*
 * Keeps one state per agent session, driven by hook events and by silence. handle() maps an event
 * to a Meaning, creates or updates the session in `known`, trims the map, runs checkSilence() and
 * publishes the working count with a possible call to the user. checkSilence() also runs from a
 * single timer set for the nearest deadline, so sessions expire without further events. Deadlines
 * use the monotonic clock, while `since`, by which sessions() sorts, is wall-clock time.
 */
#include "RepBreak/agents/AgentSessions.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/Utf8.h"
#include "base/WeakCallback.h"

namespace {

using Meaning = AgentSessions::Meaning;

// One row of the table meaning() searches. Agent and event must both match exactly, case included;
// a pair without a row means none.
struct Rule {
    std::string_view agent;
    std::string_view event;
    Meaning meaning;
};

// The events each agent's documentation names; a notification's kind decides below.
constexpr std::array rules{
    Rule{"claude", "UserPromptSubmit", Meaning::working},
    Rule{"claude", "PreToolUse", Meaning::working},
    Rule{"claude", "PostToolUse", Meaning::working},
    Rule{"claude", "PostToolUseFailure", Meaning::working},
    Rule{"claude", "PermissionRequest", Meaning::needsApproval},
    Rule{"claude", "Stop", Meaning::done},
    Rule{"claude", "StopFailure", Meaning::done},
    Rule{"claude", "SessionEnd", Meaning::ended},
    Rule{"gemini", "BeforeAgent", Meaning::working},
    Rule{"gemini", "BeforeModel", Meaning::working},
    Rule{"gemini", "AfterModel", Meaning::working},
    Rule{"gemini", "BeforeTool", Meaning::working},
    Rule{"gemini", "AfterTool", Meaning::working},
    Rule{"gemini", "Notification", Meaning::needsApproval},
    Rule{"gemini", "AfterAgent", Meaning::done},
    Rule{"gemini", "SessionEnd", Meaning::ended},
    Rule{"codex", "UserPromptSubmit", Meaning::working},
    Rule{"codex", "PreToolUse", Meaning::working},
    Rule{"codex", "PostToolUse", Meaning::working},
    Rule{"codex", "Stop", Meaning::done},
    Rule{"codex", "agent-turn-complete", Meaning::done},
};

//! Claude's notifications: older versions name no kind and notify only to ask something of the user.
Meaning claudeNotification(const std::string& kind) {
    if (kind.empty() || kind == "permission_prompt" || kind == "elicitation_dialog") {
        return Meaning::needsApproval;
    }
    // An idle prompt counts as the end of a turn. Other kinds mean none, so handle() drops them
    // without renewing the session's lastEvent.
    return kind == "idle_prompt" ? Meaning::done : Meaning::none;
}

}  // namespace

const char* AgentSessions::stateText(AgentSession::State state) {
    switch (state) {
        case AgentSession::State::working:
            return "working";
        case AgentSession::State::needsApproval:
            return "needs your approval";
        case AgentSession::State::done:
            return "done";
        case AgentSession::State::silent:
            break;
    }
    return "silent";
}

namespace {

//! Text from outside made fit for one line of a log or a panel: no control characters, at most `limit`
//! bytes, cut between characters.
std::string oneLine(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::optional<Utf8::CodePoint> point = Utf8::decodeAt(text, at);
        // A byte that starts no valid character counts as one byte long, so the loop always moves
        // on.
        std::size_t length = point ? point->length : 1;
        // Checked before appending, so a character is never split: with 47 bytes out and a limit
        // of 48, a 2-byte character is left off and the ellipsis follows.
        if (out.size() + length > limit) {
            return out + "…";
        }
        // Covers the C0 controls, DEL, the C1 range and undecodable bytes, so a newline in a
        // folder's name cannot start a new log line.
        bool control = !point || point->value < 0x20 || (point->value >= 0x7f && point->value < 0xa0);
        out += control ? std::string("?") : std::string(text.substr(at, length));
        at += length;
    }
    return out;
}

}  // namespace

std::shared_ptr<AgentSessions> AgentSessions::create(Ports ports) {
    // The constructor is private, so make_shared cannot call it. A shared pointer has to own the
    // object, because checkSilence() uses weak_from_this().
    return std::shared_ptr<AgentSessions>(new AgentSessions(ports));
}

AgentSessions::AgentSessions(Ports ports) : ports(ports) {}

AgentSessions::Meaning AgentSessions::meaning(const AgentEvent& event) {
    if (event.agent == "claude" && event.event == "Notification") {
        return claudeNotification(event.kind);
    }
    for (const Rule& rule : rules) {
        if (rule.agent == event.agent && rule.event == event.event) {
            return rule.meaning;
        }
    }
    return Meaning::none;
}

std::string AgentSessions::printable(std::string_view text) {
    return oneLine(text, 4096);
}

std::string AgentSessions::folderName(const std::string& folder) {
    std::string_view path = folder;
    // Stops at one character, so "/" stays "/" while "/src/api//" becomes "/src/api" and then
    // "api". An empty folder ends up as "?".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    std::size_t slash = path.rfind('/');
    std::string_view name =
        slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
    return name.empty() ? std::string("?") : oneLine(name, 48);
}

void AgentSessions::handle(const AgentEvent& event) {
    Meaning what = meaning(event);
    if (what == Meaning::none) {
        return;
    }
    Key key{event.agent, event.session};
    auto found = known.find(key);
    // The end of an unknown session has nothing to remove; going on would create an entry only to
    // log and erase it.
    if (what == Meaning::ended && found == known.end()) {
        return;
    }
    bool isNew = found == known.end();
    if (isNew) {
        AgentSession fresh;
        fresh.agent = event.agent;
        fresh.id = event.session;
        // Starts as silent, not the struct's default of working, so that enter() sees a change on
        // the first event, sets `since` and logs it.
        fresh.state = AgentSession::State::silent;
        found = known.emplace(key, std::move(fresh)).first;
    }
    AgentSession& session = found->second;
    // An event that names no folder keeps the last one known.
    if (!event.folder.empty()) {
        session.folder = event.folder;
    }
    session.lastEvent = ports.mainLoop.monotonicNow();
    bool wasWorking = session.state == AgentSession::State::working;
    std::optional<AgentCall> call;
    switch (what) {
        case Meaning::working:
            session.lastWorked = session.lastEvent;
            enter(session, AgentSession::State::working);
            break;
        case Meaning::needsApproval:
        case Meaning::done: {
            auto state =
                what == Meaning::done ? AgentSession::State::done : AgentSession::State::needsApproval;
            // Only a change of state makes a call. Claude's PermissionRequest followed by a
            // "permission_prompt" notification therefore calls the user once, as does Codex's Stop
            // followed by "agent-turn-complete".
            if (session.state != state) {
                enter(session, state);
                call = AgentCall{session.agent, folderName(session.folder),
                                 what == Meaning::done ? AgentCall::Need::done : AgentCall::Need::approval};
            }
            break;
        }
        case Meaning::ended:
            // A session that ends while working never reported its turn as done, so its end makes
            // the call. Done and needsApproval made theirs on entering.
            if (wasWorking) {
                call = AgentCall{session.agent, folderName(session.folder), AgentCall::Need::done};
            }
            ports.console.print("🤖 [Agents] " + session.agent + " in " + folderName(session.folder) +
                                ": session ended");
            // Leaves `session` dangling, so the call and the log line are built before it.
            known.erase(found);
            break;
        case Meaning::none:
            break;
    }
    // Trimming comes first so that the timer is not set for a dropped session, and publishing last
    // so that the count reflects both steps.
    keepWithinLimit();
    checkSilence();
    publish(call);
}

void AgentSessions::enter(AgentSession& session, AgentSession::State state) {
    // Repeated working events within a turn end here, so `since` keeps the moment the state began
    // and the log gets one line.
    if (session.state == state) {
        return;
    }
    session.state = state;
    session.since = ports.mainLoop.now();
    ports.console.print("🤖 [Agents] " + session.agent + " in " + folderName(session.folder) + ": " +
                        stateText(state));
}

void AgentSessions::publish(const std::optional<AgentCall>& call) {
    int working = countWorking();
    // Called even when the count is unchanged, since the call may be the news. workingCount still
    // holds the previous number while the handler runs.
    if (onChanged) {
        onChanged(working > 0, call);
    }
    if (working != workingCount.get()) {
        workingCount = working;
    }
}

int AgentSessions::countWorking() const {
    return static_cast<int>(std::count_if(known.begin(), known.end(), [](const auto& entry) {
        return entry.second.state == AgentSession::State::working;
    }));
}

void AgentSessions::keepWithinLimit() {
    while (known.size() > sessionLimit) {
        // The session with the earliest lastEvent goes, whatever its state, without a log line or
        // a call.
        auto oldest = std::min_element(known.begin(), known.end(), [](const auto& a, const auto& b) {
            return a.second.lastEvent < b.second.lastEvent;
        });
        known.erase(oldest);
    }
}

void AgentSessions::checkSilence() {
    MonotonicInstant now = ports.mainLoop.monotonicNow();
    bool changed = false;
    std::optional<MonotonicInstant> next;
    for (auto entry = known.begin(); entry != known.end();) {
        AgentSession& session = entry->second;
        bool working = session.state == AgentSession::State::working;
        // A working session is due 300 s after its last event, any other 3600 s after it.
        MonotonicInstant due = session.lastEvent + (working ? silenceLimit : memoryLimit);
        if (due > now) {
            next = next ? std::min(*next, due) : due;
            ++entry;
        } else if (working) {
            ports.console.print("🤖 [Agents] " + session.agent + " in " + folderName(session.folder) +
                                ": no event for " + std::to_string(silenceLimit.count()) +
                                "s - no longer counted");
            session.state = AgentSession::State::silent;
            session.since = ports.mainLoop.now();
            changed = true;
            // Each restart has turned one working session silent, so the restarts come to an end.
            // A session last heard at 0 s and checked at 300 s turns silent, and the second pass
            // finds it due at 3600 s; checked at 4000 s, it is forgotten in that same pass.
            entry = known.begin();  // its memory deadline is due later: look again
            next.reset();
        } else {
            // Only sessions that are not working get here, so the working count stays the same and
            // nothing needs publishing.
            entry = known.erase(entry);
        }
    }
    silenceTimer.reset();
    if (next) {
        // One timer serves all sessions, and each run sets the next. The weak pointer keeps a
        // pending timer from holding the object alive.
        silenceTimer = ports.mainLoop.scheduleOnce(
            Seconds(*next - now),
            whileAlive(weak_from_this(), [](AgentSessions& self) { self.checkSilence(); }));
    }
    // Published after the walk, so a handler that calls back into this object does not change the
    // map under the iterator.
    if (changed) {
        publish(std::nullopt);
    }
}

std::optional<std::string> AgentSessions::lastWorkingAgent() const {
    const AgentSession* latest = nullptr;
    for (const auto& [key, session] : known) {
        // lastWorked outlives the working state, so an agent that is done or silent can still be
        // named; one whose session ended is gone from the map.
        if (session.lastWorked && (!latest || *session.lastWorked > *latest->lastWorked)) {
            latest = &session;
        }
    }
    // Exactly 600 s still counts, as only a longer gap is refused.
    if (!latest || ports.mainLoop.monotonicNow() - *latest->lastWorked > attributionLimit) {
        return std::nullopt;
    }
    return latest->agent;
}

std::vector<AgentSession> AgentSessions::sessions() const {
    std::vector<AgentSession> out;
    for (const auto& entry : known) {
        out.push_back(entry.second);
    }
    // Orders by when each session came into its present state, earliest first.
    std::sort(out.begin(), out.end(),
              [](const AgentSession& a, const AgentSession& b) { return a.since < b.since; });
    return out;
}
