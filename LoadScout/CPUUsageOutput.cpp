#include "LoadScout/CPUUsageOutput.h"

#include <cerrno>
#include <cmath>
#include <locale.h>
#include <optional>
#include <stdlib.h>
#include <string>

#include "base/Utf8.h"

namespace {

// White space and line breaks: the Unicode space separators, line and paragraph separators, the C0
// controls tab to carriage return, and NEL.
bool isSpaceOrLineBreak(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::optional<std::string_view> trimmedUTF8(std::string_view bytes) {
    std::size_t first = bytes.size();  // the first byte that is not trimmed
    std::size_t end = 0;               // one past the last such byte
    for (std::size_t at = 0; at < bytes.size();) {
        auto point = Utf8::decodeAt(bytes, at);
        if (!point) {
            return std::nullopt;
        }
        if (!isSpaceOrLineBreak(point->value)) {
            if (first == bytes.size()) {
                first = at;
            }
            end = at + point->length;
        }
        at += point->length;
    }
    if (first == bytes.size()) {
        return std::string_view{};
    }
    return bytes.substr(first, end - first);
}

std::optional<double> parseInCLocale(const std::string& text) {
    locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (c == locale_t{}) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    double value = ::strtod_l(text.c_str(), &end, c);
    bool outOfRange = errno == ERANGE;
    ::freelocale(c);
    if (text.empty() || end != text.c_str() + text.size() || outOfRange) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

double cpuUsageFromOutput(std::string_view bytes) {
    auto trimmed = trimmedUTF8(bytes);
    if (!trimmed) {
        return 0.0;
    }
    std::string text(*trimmed);
    for (char& c : text) {
        if (c == ',') {
            c = '.';
        }
    }
    auto value = parseInCLocale(text);
    // strtod reads "inf" and "nan" without complaint, but neither is a CPU load: a load too large to
    // represent is refused as out of range, and so is the infinity that stands for it.
    if (!value || !std::isfinite(*value)) {
        return 0.0;
    }
    return *value;
}
