/*
 * Rebuilds, without reading the system, the parts of a ps line that decide a match and the number
 * awk prints at the end. Percentages stay whole tenths until awkSum, so adding them up loses
 * nothing to rounding.
 */
#include "LoadScout/PsColumns.h"

#include <algorithm>
#include <array>
#include <charconv>

bool PsColumns::namesClaude(std::string_view text) {
    return text.find("claude") != std::string_view::npos || text.find("anthropic") != std::string_view::npos;
}

std::string PsColumns::user(const std::optional<std::string>& name, std::uint32_t uid) {
    if (!name) {
        return std::to_string(uid);
    }
    std::string printed = *name;
    for (char& c : printed) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            c = '?';
        }
    }
    constexpr std::size_t width = 8;
    // The nine letters of anthropic become "anthrop+" and no longer match, while claude fits
    // whole.
    if (printed.size() > width) {
        printed.resize(width - 1);
        printed += '+';
    }
    return printed;
}

bool PsColumns::commandNamesClaude(std::string_view cmdline, std::string_view comm) {
    if (cmdline.empty()) {
        return namesClaude(comm);
    }
    // Arguments are joined with spaces, so a word never runs across two of them.
    std::string_view shown = cmdline.substr(0, commandLimit);
    std::size_t start = 0;
    while (start < shown.size()) {
        // Without a NUL after the last argument find returns npos, which min turns into the end of
        // the text.
        std::size_t end = std::min(shown.find('\0', start), shown.size());
        if (namesClaude(shown.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::uint64_t PsColumns::printedTenths(std::uint64_t ticks, std::uint64_t startTicks, double secondsSinceBoot,
                                       long ticksPerSecond) {
    // procps' own arithmetic, doubles and truncations included, so that the rounding matches.
    double hertz = static_cast<double>(ticksPerSecond);
    double started = static_cast<double>(startTicks) / hertz;
    double elapsed = secondsSinceBoot >= started ? secondsSinceBoot - started : 0.0;
    auto jiffies = static_cast<std::uint64_t>(elapsed * hertz);
    // 50 ticks over 1000 jiffies give 50, printed as 5.0. A process younger than one tick has 0
    // jiffies and counts as 0 instead of dividing by zero.
    std::uint64_t perMille = jiffies != 0 ? ticks * 1000 / jiffies : 0;
    return perMille > 999 ? perMille / 10 * 10 : perMille;
}

double PsColumns::awkSum(std::uint64_t tenths) {
    if (tenths % 10 == 0) {
        return static_cast<double>(tenths) / 10.0;  // exact: a whole number
    }
    std::array<char, 64> text{};
    double sum = static_cast<double>(tenths) / 10.0;
    // Six significant digits: 12345 tenths stay 1234.5, but 1234567 tenths, 123456.7, read back as
    // 123457.
    auto printed = std::to_chars(text.data(), text.data() + text.size(), sum, std::chars_format::general, 6);
    double read = 0.0;
    std::from_chars(text.data(), printed.ptr, read);
    return read;
}
