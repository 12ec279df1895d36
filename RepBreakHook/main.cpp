// repbreak-hook AGENT: called by a coding agent's hook, it tells the running RepBreak which event the
// agent's session reached, and nothing else. It prints nothing, exits 0 whatever happens, and never
// holds the agent: its input and the bus are each given a bound in size and time.
//
//   repbreak-hook claude|gemini|codex            the hook's JSON on standard input
//   repbreak-hook codex [--then PROGRAM ARG...] JSON   Codex's notify: the payload as the last argument;
//                                                after it, the user's own notify program is run with it

#include <chrono>
#include <csignal>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "RepBreakHook/AgentEventSender.h"
#include "RepBreakHook/BoundedInput.h"
#include "RepBreakHook/HookPayload.h"

namespace {

using namespace std::chrono_literals;

// A Claude Code tool result can be large; the fields come first, so little of it is ever parsed.
constexpr std::size_t inputLimit = 1 << 20;
constexpr auto inputTime = 200ms;
constexpr auto busTime = 100ms;

//! Sends the event on standard input, then takes the rest of the input without reading it.
void forwardInput(std::string_view agent) {
    BoundedInput bounded(STDIN_FILENO, inputLimit, std::chrono::steady_clock::now() + inputTime);
    std::istream input(&bounded);
    if (std::optional<AgentEvent> event =
            HookPayload::fromHookInput(agent, input, [&bounded] { return bounded.cutShort(); })) {
        AgentEventSender(REPBREAK_BUNDLE_IDENTIFIER).send(*event, busTime);
    }
    bounded.discardRest();
}

//! Runs the user's own notify program with Codex's payload, in our place.
int chain(const std::vector<char*>& arguments) {
    std::vector<char*> command(arguments);
    command.push_back(nullptr);
    // The user's program gets the signals as Codex left them, not as we set them for ourselves.
    std::signal(SIGPIPE, SIG_DFL);
    ::execvp(command[0], command.data());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader of our standard output that went away must not end us with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 2 || !HookPayload::knownAgent(argv[1])) {
        return 0;
    }
    std::string_view agent = argv[1];
    if (agent != "codex" || argc == 2) {
        forwardInput(agent);
        return 0;
    }
    int last = argc - 1;
    std::vector<char*> chained;
    if (std::string_view(argv[2]) == "--then" && last > 3) {
        chained.assign(argv + 3, argv + argc);
    }
    if (std::string_view(argv[last]).size() <= inputLimit) {
        if (std::optional<AgentEvent> event = HookPayload::fromCodexNotify(argv[last])) {
            AgentEventSender(REPBREAK_BUNDLE_IDENTIFIER).send(*event, busTime);
        }
    }
    return chained.empty() ? 0 : chain(chained);
}
