// Any bytes as the CPU pipeline's output: the reader must not crash, and it answers exactly the number
// the text spells (trimmed, "," read as ".", strtod in the C locale consuming all of it, finite and in
// range), else 0.0.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <string>
#include <string_view>

#include "LoadScout/CPUUsageOutput.h"

namespace {

// ASCII white space and the UTF-8 forms of the Unicode space separators, line and paragraph separators
// and NEL.
constexpr std::string_view blanks[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

std::string_view trimmed(std::string_view text) {
    for (bool again = true; again;) {
        again = false;
        for (auto blank : blanks) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                again = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                again = true;
            }
        }
    }
    return text;
}

// What the text spells, or 0.0 when it spells no single finite number in range.
double spelled(std::string_view bytes) {
    std::string text(trimmed(bytes));
    for (char& c : text) {
        c = c == ',' ? '.' : c;
    }
    locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) {
        std::abort();
    }
    char* end = nullptr;
    errno = 0;
    double value = strtod_l(text.c_str(), &end, cLocale);
    bool inRange = errno != ERANGE;
    freelocale(cLocale);
    bool whole = !text.empty() && end == text.c_str() + text.size();
    return whole && inRange && std::isfinite(value) ? value : 0.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    double reply = cpuUsageFromOutput(bytes);
    if (!std::isfinite(reply)) {
        std::fprintf(stderr, "fuzz_loadscout_parser: a reply that is not finite: %g\n", reply);
        std::abort();
    }
    double expected = spelled(bytes);
    if (reply != expected) {
        std::fprintf(stderr, "fuzz_loadscout_parser: reply %.17g, the text spells %.17g\n", reply, expected);
        std::abort();
    }
    return 0;
}
