/*
 * Plays a script of commands as real CPU load in the rhythm of an AI session in a terminal. The
 * loop in run turns a command into an activity, cuts it into segments, and for each period burns a
 * slice of CPU and sleeps out the rest in ppoll. Tool segments also run a bash child that does its
 * own burning. Lines arriving on the command descriptor replace the rest of the script and end the
 * current activity. Everything happens on the calling thread, with the state shared through now,
 * script and tool, so nothing is locked.
 */
#include "tests/support/ClaudeSession.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Waiting for input, the process wakes a few times a second for its timers, as a terminal UI does.
constexpr milliseconds kIdlePeriod{250};
// 0.45 ms in every 250 ms is a load of about 0.18 %.
constexpr nanoseconds kIdleWork{450'000};
// Streaming: a slice of work for every chunk of tokens, twenty chunks a second.
constexpr milliseconds kStreamPeriod{50};
// While a tool runs the session only draws its spinner.
constexpr milliseconds kSpinnerPeriod{100};
constexpr nanoseconds kSpinnerWork{1'000'000};
constexpr ClaudeSession::Range kToolLength{1.0, 4.0};
constexpr ClaudeSession::Range kToolDuty{30.0, 90.0};
constexpr double kDefaultToolDuty = 60.0;
constexpr ClaudeSession::Seconds kDefaultToolLength{2.0};

// CPU time of this thread alone: time asleep or preempted does not count, nor does the work of the
// bash child.
nanoseconds threadCpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

std::string fixed(double value, int decimals) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

std::optional<ClaudeSession::Command> parseOne(const std::string& words, std::string& error) {
    using Kind = ClaudeSession::Command::Kind;
    static const std::array<std::pair<const char*, Kind>, 6> names{{{"idle", Kind::idle},
                                                                    {"burst", Kind::burst},
                                                                    {"stream", Kind::stream},
                                                                    {"tool", Kind::tool},
                                                                    {"repeat", Kind::repeat},
                                                                    {"quit", Kind::quit}}};
    std::istringstream in(words);
    std::string name;
    in >> name;
    const auto* found =
        std::find_if(names.begin(), names.end(), [&](const auto& n) { return name == n.first; });
    if (found == names.end()) {
        error = "unknown command: " + name;
        return std::nullopt;
    }
    ClaudeSession::Command command{found->second, std::nullopt, std::nullopt};
    double value = 0.0;
    if (in >> value) {
        command.length = ClaudeSession::Seconds(value);
    }
    // The numbers go by position, length and then duty, so a duty cannot be given without a
    // length.
    if (in >> value) {
        command.duty = value;
    }
    std::string rest;
    // A good command has been read to the end of its text. "tool two" fails at the letter with
    // text left over, so it is refused rather than played with default values.
    if (!in.eof() || (in >> rest)) {
        error = "bad command: " + words;
        return std::nullopt;
    }
    return command;
}

}  // namespace

std::optional<std::deque<ClaudeSession::Command>> ClaudeSession::parse(const std::string& text,
                                                                       std::string& error) {
    // Semicolons count as line ends: "idle 2; tool 3 80" gives two commands. One bad command
    // rejects the whole text, while blank text gives an empty list and no error.
    std::string lines = text;
    std::replace(lines.begin(), lines.end(), ';', '\n');
    std::deque<Command> commands;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        auto command = parseOne(line, error);
        if (!command) {
            return std::nullopt;
        }
        commands.push_back(*command);
    }
    return commands;
}

// Two engines start from the same seed but are drawn from separately: random picks lengths, duties
// and tools, jitter varies the single periods. The number of periods depends on timing, so with
// one engine the picks would change from run to run.
ClaudeSession::ClaudeSession(Options given)
    : options(std::move(given)), random(options.seed), jitter(options.seed) {
    if (options.home.empty()) {
        return;
    }
    // Claude Code sources a snapshot of the user's shell before each command it runs.
    const auto folder = std::filesystem::path(options.home) / ".claude" / "shell-snapshots";
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    // The process id and the seed keep sessions apart that share a home folder.
    snapshot =
        (folder / ("snapshot-bash-" + std::to_string(getpid()) + "-" + std::to_string(options.seed) + ".sh"))
            .string();
    std::ofstream(snapshot) << "# Snapshot file\nunalias -a 2>/dev/null || true\n";
}

ClaudeSession::~ClaudeSession() {
    // The tool goes first, since its bash may still be reading the snapshot removed below.
    endTool(true);
    if (!snapshot.empty()) {
        std::remove(snapshot.c_str());
    }
}

// Plays until a quit command or a stop signal. The caller must have SIGTERM and SIGINT blocked: a
// signalfd only reports blocked signals, and otherwise their default action would end the process
// before the cleanup below.
int ClaudeSession::run(std::deque<Command> given, int commandFd) {
    script = given;
    played = std::move(given);
    input = commandFd;
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    const int signals = signalfd(-1, &stops, SFD_CLOEXEC);
    log("session " + std::to_string(getpid()) + " seed " + std::to_string(options.seed));
    // An activity that is already over makes the first pass of the loop fetch the first command.
    now.end = Clock::now();
    while (!quitting) {
        if (activityOver()) {
            endTool(true);
            const Command next = nextCommand();
            begin(next);
            continue;
        }
        if (Clock::now() >= now.segmentEnd) {
            nextSegment();
            continue;
        }
        const auto start = Clock::now();
        const auto period = tick();
        // The segment's end is read after tick, which may have moved it to the present because the
        // tool finished; the wait is then zero but still looks for input.
        quitting = !waitForInput(std::min(start + period, now.segmentEnd), signals) || quitting;
    }
    endTool(true);
    log("quit");
    close(signals);
    return 0;
}

// The next command of the script; repeat starts the given script again, and nothing left means waiting
// for input.
ClaudeSession::Command ClaudeSession::nextCommand() {
    if (!script.empty() && script.front().kind == Command::Kind::repeat) {
        // A script of nothing but repeats would restart for ever without playing anything, so it
        // becomes an empty one, which means idle. Only the script given to run is replayed: a
        // repeat that comes in on the command stream also goes back to that one.
        const bool playable = std::any_of(played.begin(), played.end(),
                                          [](const Command& c) { return c.kind != Command::Kind::repeat; });
        script = playable ? played : std::deque<Command>{};
    }
    if (script.empty()) {
        return Command{Command::Kind::idle, std::nullopt, std::nullopt};
    }
    Command next = script.front();
    script.pop_front();
    return next;
}

void ClaudeSession::begin(const Command& command) {
    const auto start = Clock::now();
    // Clears the previous activity's end before a segment begins, because beginSegment cuts each
    // segment to now.end.
    now = Activity{command.kind, std::nullopt, command.duty};
    if (command.length) {
        now.end = start + duration_cast<Clock::duration>(*command.length);
    }
    // A billion seconds stands for no limit: without a length, idle, burst and stream last until a
    // new command. A tool falls back to its default length instead.
    const Seconds open = command.length.value_or(Seconds(1e9));
    switch (command.kind) {
        case Command::Kind::idle:
            log(command.length ? "idle " + fixed(open.count(), 1) + " s" : "idle (waiting for input)");
            beginSegment(Segment::idle, open, 0.0);
            break;
        case Command::Kind::burst:
            beginSegment(Segment::burst, open, command.duty.value_or(pick(options.streamDuty)));
            // The pick is drawn even when the command gives a duty, so both forms advance the
            // random sequence equally.
            break;
        case Command::Kind::stream:
            log(command.length ? "stream " + fixed(open.count(), 1) + " s"
                               : "stream (until the next command)");
            beginSegment(Segment::burst, Seconds(pick(options.burstLength)), pick(options.streamDuty));
            break;
        case Command::Kind::tool:
            beginSegment(Segment::tool, command.length.value_or(kDefaultToolLength),
                         command.duty.value_or(kDefaultToolDuty));
            break;
        case Command::Kind::repeat:
            break;
        case Command::Kind::quit:
            quitting = true;
            break;
    }
}

void ClaudeSession::beginSegment(Segment segment, Seconds length, double duty) {
    const auto start = Clock::now();
    // The cap keeps the conversion in range: 1e9 seconds are 1e18 ns, which a 64-bit count still
    // holds.
    auto end = start + duration_cast<Clock::duration>(std::min(length, Seconds(1e9)));
    // A segment never outlasts its activity: a 4 s gap begun 3 s before the end of a stream
    // becomes 3 s, and the log and the tool get the shortened length.
    if (now.end) {
        end = std::min(end, *now.end);
        length = std::chrono::duration_cast<Seconds>(end - start);
    }
    now.segment = segment;
    now.segmentEnd = end;
    now.segmentDuty = duty;
    const auto seconds = fixed(length.count(), 2) + " s";
    switch (segment) {
        case Segment::idle:
            break;
        case Segment::burst:
            log("burst " + (length.count() < 1e8 ? seconds : std::string("open")) + " at " + fixed(duty, 1) +
                " %");
            break;
        case Segment::gap:
            log("gap " + seconds);
            break;
        case Segment::tool:
            startTool(length, duty);
            break;
    }
}

void ClaudeSession::nextSegment() {
    // Only a stream has more than one segment. For the other kinds the end of the segment ends the
    // activity, and the loop then fetches the next command.
    if (now.kind != Command::Kind::stream) {
        now.end = Clock::now();
        return;
    }
    if (now.segment != Segment::burst) {
        beginSegment(Segment::burst, Seconds(pick(options.burstLength)), pick(options.streamDuty));
        return;
    }
    // A bash that outlived its tool segment may have run on through the burst. It has to be reaped
    // before startTool overwrites its process id and file name.
    endTool(true);
    if (std::uniform_real_distribution<double>(0.0, 1.0)(random) < options.toolShare) {
        beginSegment(Segment::tool, Seconds(pick(kToolLength)), pick(kToolDuty));
    } else {
        beginSegment(Segment::gap, Seconds(pick(options.gapLength)), 0.0);
    }
}

bool ClaudeSession::activityOver() const {
    // Without an end an activity goes on until nextSegment or takeLine sets one.
    return now.end && Clock::now() >= *now.end;
}

// One period of the current segment: its slice of work now, the rest of it asleep. The slices vary a
// little, as chunks of tokens do.
ClaudeSession::Clock::duration ClaudeSession::tick() {
    const auto start = Clock::now();
    std::uniform_real_distribution<double> spread(0.8, 1.2);
    switch (now.segment) {
        case Segment::idle:
        case Segment::gap: {
            const auto period = duration_cast<Clock::duration>(kIdlePeriod * spread(jitter));
            burn(duration_cast<nanoseconds>(kIdleWork * spread(jitter)), start + period);
            return period;
        }
        case Segment::burst: {
            // At a duty of 50 % and a spread of 1.2 the share is 0.6, so 30 ms of the 50 ms are
            // worked. The clamp matters for high duties, where the spread would ask for more than
            // the whole period.
            const double share = std::clamp(now.segmentDuty / 100.0 * spread(jitter), 0.0, 1.0);
            burn(duration_cast<nanoseconds>(kStreamPeriod * share), start + kStreamPeriod);
            return kStreamPeriod;
        }
        case Segment::tool:
            burn(kSpinnerWork, start + kSpinnerPeriod);
            // Polls without blocking. Once the child is reaped its id is dropped first, so that
            // endTool only removes the file and neither signals nor waits for a process that is
            // gone.
            if (tool > 0 && waitpid(tool, nullptr, WNOHANG) == tool) {
                tool = -1;
                endTool(false);
                now.segmentEnd = Clock::now();
            }
            return kSpinnerPeriod;
    }
    return kIdlePeriod;
}

// Real work, a hash over a buffer, until the thread has used the CPU time or the period is over.
void ClaudeSession::burn(nanoseconds cpu, Clock::time_point latest) {
    static constexpr std::size_t kBlock = 512;
    std::array<std::uint8_t, kBlock> block{};
    const auto start = threadCpu();
    // The deadline keeps the rhythm on a busy machine: the slice falls short rather than
    // stretching the period. Both clocks are read once per block, so the overshoot is about one
    // block of work.
    while (threadCpu() - start < cpu && Clock::now() < latest) {
        for (std::size_t i = 0; i < kBlock; ++i) {
            block[i] = static_cast<std::uint8_t>(sink >> (i % 56));
            sink = (sink ^ block[i]) * 0x100000001b3ULL;
        }
    }
}

// Sleeps until the time, woken early by a command (true) or a stop signal (false).
bool ClaudeSession::waitForInput(Clock::time_point until, int signalFd) {
    while (true) {
        // Worked out anew on each pass, so an interrupted poll or half a command line does not
        // lengthen the sleep.
        const auto left = std::max(until - Clock::now(), Clock::duration::zero());
        const auto left_ns = duration_cast<nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(left_ns / 1'000'000'000),
                               static_cast<long>(left_ns % 1'000'000'000)};
        std::array<pollfd, 2> fds{{{signalFd, POLLIN, 0}, {input, POLLIN, 0}}};
        // The signal descriptor comes first in the array, so that the count of 1 leaves out the
        // input once it has closed.
        const int ready = ppoll(fds.data(), input >= 0 ? 2 : 1, &timeout, nullptr);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return true;
        }
        // Checked before the input, so a stop wins over a command that arrives with it.
        if (fds[0].revents != 0) {
            return false;
        }
        if (readCommands()) {
            return true;
        }
    }
}

// Reads what the command stream has; true when a whole command came, which then plays at once.
bool ClaudeSession::readCommands() {
    std::array<char, 512> chunk{};
    const auto got = read(input, chunk.data(), chunk.size());
    if (got <= 0) {
        if (got == 0 || errno != EINTR) {
            // A closed stream would stay readable, and the wait would spin on it if it were polled
            // again.
            input = -1;  // the end of input: the session keeps playing, deaf from now on
        }
        return false;
    }
    // Half a line stays in pending for the next read: "idle 2\nbur" plays the idle and keeps
    // "bur".
    pending.append(chunk.data(), static_cast<std::size_t>(got));
    bool took = false;
    for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
        // takeLine stands first so that it runs for each line even after one was taken. Each good
        // line replaces the script, so of several in one read the last one plays.
        took = takeLine(pending.substr(0, newline)) || took;
        pending.erase(0, newline + 1);
    }
    return took;
}

bool ClaudeSession::takeLine(const std::string& line) {
    std::string error;
    auto commands = parse(line, error);
    if (!commands) {
        // A bad line leaves the script and the current activity as they were.
        log(error);
        return false;
    }
    if (commands->empty()) {
        return false;
    }
    script = std::move(*commands);
    // Ends the current activity, so that the loop stops any tool and begins the new script on its
    // next pass.
    now.end = Clock::now();
    return true;
}

// A tool run as Claude Code starts one: bash sources the shell snapshot, evaluates the command and
// writes its working folder to a file under /tmp. The command here burns the duty cycle in bash itself.
void ClaudeSession::startTool(Seconds length, double duty) {
    const auto total_us = static_cast<long long>(length.count() * 1e6);
    // Work and rest share a cycle of 100 ms: a duty of 60 gives 60000 us of looping and "sleep
    // 0.040", and a duty of 100 leaves no sleep at all.
    const auto work_us = static_cast<long long>(std::clamp(duty, 1.0, 100.0) * 1000.0);
    const long long rest_ms = 100 - work_us / 1000;
    // Bash gives the time as seconds and six decimals; without the separator, 1700000000.123456
    // becomes a whole number of microseconds that its integer arithmetic can compare.
    const std::string clock = "${EPOCHREALTIME//[!0-9]/}";
    std::string work = "end=$((" + clock + " + " + std::to_string(total_us) + ")); while ((" + clock +
                       " < end)); do s=$((" + clock + " + " + std::to_string(work_us) + ")); while ((" +
                       clock + " < s)); do :; done;";
    if (rest_ms > 0) {
        work += " sleep 0." + fixed(static_cast<double>(rest_ms) / 1000.0, 3).substr(2) + ";";
    }
    work += " done";
    const char* tmp = std::getenv("TMPDIR");
    cwdFile = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/claude-" +
              std::to_string(getpid()) + "-" + std::to_string(++toolRuns) + "-cwd";
    // The loop is wrapped in single quotes for eval, so the text built above must not contain one.
    const std::string command = (snapshot.empty() ? std::string("true") : "source " + snapshot) +
                                " && eval '" + work + "' < /dev/null && pwd -P >| " + cwdFile;
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = getpid();
    tool = fork();
    if (tool == 0) {
        // A blocked signal stays blocked across exec, and bash would then not react to the SIGTERM
        // from endTool.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, in which case no death signal would
        // come. Its id was therefore taken before the fork and is compared here.
        if (getppid() != parent) {
            _exit(1);
        }
        execl("/bin/bash", "/bin/bash", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The segment still runs its length with the spinner's load alone.
    if (tool < 0) {
        log("tool run not started: " + std::string(std::strerror(errno)));
        return;
    }
    log("tool " + fixed(length.count(), 2) + " s at " + fixed(duty, 1) + " % in " + std::to_string(tool) +
        ": /bin/bash -c " + command);
}

// Can be called at any time, also twice or with no tool running. With kill set the child gets
// SIGTERM first; either way the wait blocks until it is gone, so no zombie is left and bash can no
// longer write the file removed afterwards.
void ClaudeSession::endTool(bool kill) {
    if (tool > 0) {
        if (kill) {
            ::kill(tool, SIGTERM);
        }
        waitpid(tool, nullptr, 0);
        tool = -1;
    }
    if (!cwdFile.empty()) {
        std::remove(cwdFile.c_str());
        cwdFile.clear();
    }
}

double ClaudeSession::pick(Range range) {
    return std::uniform_real_distribution<double>(range.low, range.high)(random);
}

// One line per change of shape, stamped with the wall clock in seconds, for tests that line it up with
// the application's own log.
void ClaudeSession::log(const std::string& text) const {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    // Built whole and written with a single call, so the stamp and its text go out together.
    const std::string line =
        fixed(static_cast<double>(wall.tv_sec) + static_cast<double>(wall.tv_nsec) / 1e9, 3) + " " + text +
        "\n";
    [[maybe_unused]] const auto written = write(options.logFd, line.data(), line.size());
}
