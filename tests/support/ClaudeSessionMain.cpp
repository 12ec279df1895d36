// claude: one Claude Code session's CPU shape, for the tests (see ClaudeSession.h).
//
// Usage: claude [--seed N] [--duty LOW-HIGH] [--bursts LOW-HIGH] [--gaps LOW-HIGH] [--tools SHARE]
//               [--log FILE] [--script COMMANDS]
// Commands, separated by ';' or line breaks, first from --script, then from standard input, where each
// line (one command or several separated by ';') replaces what plays and the rest of the script at once:
//   idle [S]          wait for input (about 0.2 % of a core), for S seconds or until the next command
//   burst [S [DUTY]]  stream steadily at DUTY % (drawn from --duty), for S seconds or until the next one
//   stream [S]        stream as a reply does: bursts of --bursts seconds at --duty %, between them gaps of
//                     --gaps seconds or, for --tools of them, a tool run of 1-4 s at 30-90 %
//   tool [S [DUTY]]   one tool run in a bash child, at DUTY % (60) for S seconds (2)
//   repeat            play the script again from its start
//   quit              end the session
// With nothing left to play the session waits for input, idle, until SIGTERM or quit. Every change of
// shape is logged as "<wall-clock seconds> <what>" to FILE (standard error by default).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>

#include "tests/support/ClaudeSession.h"

namespace {

bool parseRange(const std::string& text, ClaudeSession::Range& range) {
    char* end = nullptr;
    range.low = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '-') {
        return false;
    }
    const char* high = end + 1;
    range.high = std::strtod(high, &end);
    return end != high && *end == '\0' && range.low >= 0.0 && range.low <= range.high;
}

int usage(const std::string& problem) {
    std::fprintf(stderr,
                 "claude: %s\nusage: claude [--seed N] [--duty LOW-HIGH] [--bursts LOW-HIGH] "
                 "[--gaps LOW-HIGH] [--tools SHARE] [--log FILE] [--script COMMANDS]\n",
                 problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_NAME, "claude");
    ClaudeSession::Options options;
    const char* home = std::getenv("HOME");
    options.home = home != nullptr ? home : "";
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) {
            return usage("missing value for " + std::string(flag));
        }
        const std::string value = argv[++i];
        bool good = true;
        if (flag == "--seed") {
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        } else if (flag == "--duty") {
            good = parseRange(value, options.streamDuty) && options.streamDuty.high <= 100.0;
        } else if (flag == "--bursts") {
            good = parseRange(value, options.burstLength);
        } else if (flag == "--gaps") {
            good = parseRange(value, options.gapLength);
        } else if (flag == "--tools") {
            options.toolShare = std::strtod(value.c_str(), nullptr);
        } else if (flag == "--log") {
            options.logFd = open(value.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            good = options.logFd >= 0;
        } else if (flag == "--script") {
            script = value;
        } else {
            return usage("unknown option " + std::string(flag));
        }
        if (!good) {
            return usage("bad value for " + std::string(flag) + ": " + value);
        }
    }
    std::string error;
    auto commands = ClaudeSession::parse(script, error);
    if (!commands) {
        return usage(error);
    }
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    ClaudeSession session(options);
    return session.run(std::move(*commands), STDIN_FILENO);
}
