#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <sys/types.h>

// One Claude Code session as the CPU sees it, for the tests that need an agent that behaves like one: a
// long-lived process nearly idle while it waits for input, streaming in bursts with short gaps, and tool
// runs in bash children whose command lines name the session's .claude folder. CPU is burnt as real work
// in short slices between sleeps, measured on the thread's own CPU clock, so a duty cycle holds on a
// loaded machine too. Every choice the session makes comes from its seed; only the clock differs between
// runs.
class ClaudeSession {
  public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    struct Range {
        double low;
        double high;
    };
    struct Options {
        std::uint64_t seed = 1;
        Range streamDuty{5.0, 30.0};   //!< percent of a core while a burst streams
        Range burstLength{5.0, 60.0};  //!< seconds
        Range gapLength{0.2, 0.6};     //!< seconds between bursts
        double toolShare = 0.25;       //!< how many gaps are tool runs instead
        std::string home;              //!< the user's home, which holds .claude
        int logFd = 2;
    };

    //! A command of the script or the command stream; see ClaudeSessionMain.cpp for the words.
    struct Command {
        enum class Kind { idle, burst, stream, tool, repeat, quit } kind;
        std::optional<Seconds> length;
        std::optional<double> duty;
    };
    //! Parses commands separated by ';' or line breaks; an unknown word is an error naming it.
    static std::optional<std::deque<Command>> parse(const std::string& text, std::string& error);

    explicit ClaudeSession(Options options);
    ~ClaudeSession();
    ClaudeSession(const ClaudeSession&) = delete;
    ClaudeSession& operator=(const ClaudeSession&) = delete;

    //! Plays the script, then waits for input; a command read from commandFd replaces what plays and the
    //! rest of the script. Returns at quit or at SIGTERM/SIGINT (which must be blocked by the caller).
    int run(std::deque<Command> script, int commandFd);

  private:
    enum class Segment { idle, burst, gap, tool };
    struct Activity {
        Command::Kind kind = Command::Kind::idle;
        std::optional<Clock::time_point> end;  //!< none: until the next command
        std::optional<double> duty;
        Segment segment = Segment::idle;
        Clock::time_point segmentEnd{};
        double segmentDuty = 0.0;
    };

    Command nextCommand();
    void begin(const Command& command);
    void beginSegment(Segment segment, Seconds length, double duty);
    void nextSegment();
    bool activityOver() const;
    Clock::duration tick();
    void burn(std::chrono::nanoseconds cpu, Clock::time_point latest);
    bool waitForInput(Clock::time_point until, int signalFd);
    bool readCommands();
    bool takeLine(const std::string& line);
    void startTool(Seconds length, double duty);
    void endTool(bool kill);
    double pick(Range range);
    void log(const std::string& text) const;

    Options options;
    std::mt19937_64 random;   //!< the plan: segments, their lengths and duties
    std::minstd_rand jitter;  //!< the slices within a segment, which depend on the clock
    std::deque<Command> script;
    std::deque<Command> played;  //!< the script as given, for repeat
    Activity now;
    pid_t tool = -1;
    int toolRuns = 0;
    int input = -1;
    std::string snapshot;
    std::string cwdFile;
    std::string pending;
    bool quitting = false;
    std::uint64_t sink = 0;
};
