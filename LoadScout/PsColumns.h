#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns of a `ps aux` line that the CPU pipeline looks at, computed the way procps 4 prints them in
// the C locale: the user and the command. The other columns (numbers, TTY, STAT, START, TIME)
// never spell a letter sequence such as claude, so they play no part in which lines match.
class PsColumns {
  public:
    //! ps ends every line after this many bytes.
    static constexpr std::size_t lineLimit = 131072;
    //! What the columns before COMMAND take at their usual widths; wider values shift it a little.
    static constexpr std::size_t usualPrefix = 65;
    //! So many bytes of a command line can show in a line.
    static constexpr std::size_t commandLimit = lineLimit - usualPrefix;

    //! USER: the name, unprintable bytes as '?', longer than 8 cut to 7 and '+'; the number without one.
    static std::string user(const std::optional<std::string>& name, std::uint32_t uid);
    //! Whether the COMMAND column names Claude: cmdline as read from /proc (arguments separated by NUL);
    //! an empty one shows as "[comm]". Only the first commandLimit bytes count.
    static bool commandNamesClaude(std::string_view cmdline, std::string_view comm,
                                   const std::vector<std::string>& patterns = {});
    //! Whether a text holds "claude" or "anthropic", or one of the extra patterns, case-sensitively.
    static bool namesClaude(std::string_view text, const std::vector<std::string>& patterns = {});
};
