#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/MainLoop.h"

// Diagnostics for a log that runs all day, such as the journal of a desktop session: a "[CPU]" sample
// only when its verdict (above the threshold or not, the application, supported, active) changes, and
// any other text printed again within a minute of its last showing held back and counted, then shown once
// more with the count when the minute is over. Any thread may print.
class CondensedConsole final : public Console {
  public:
    static constexpr Seconds window{60};

    //! Prints through `output`; the held counts go out from the main loop.
    CondensedConsole(Console& output, MainLoop& loop);
    //! Shows the counts still held, so that none is lost at exit.
    ~CondensedConsole() override;
    CondensedConsole(const CondensedConsole&) = delete;
    CondensedConsole& operator=(const CondensedConsole&) = delete;

    void print(std::string_view text) override;

    //! The verdict of a "[CPU]" sample line; none for any other text.
    static std::optional<std::string> sampleVerdict(std::string_view text);
    //! The text shown again at the end of its minute, with how often it was held back.
    static std::string repeatedText(std::string_view text, int count);

  private:
    struct Shown {
        MonotonicInstant at;
        int held = 0;
    };
    struct State {
        State(Console& output, MainLoop& loop) : output(output), loop(loop) {}
        void endMinute(const std::string& text);
        void dropQuiet(MonotonicInstant now);

        Console& output;
        MainLoop& loop;
        std::mutex mutex;
        std::map<std::string, Shown, std::less<>> shown;
        std::optional<std::string> verdict;
    };

    std::shared_ptr<State> state;
};
