#include "LoadScout/CPUUsageOutput.h"

#include <cerrno>
#include <cmath>
#include <locale.h>
#include <optional>
#include <stdlib.h>
#include <string>

namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<CodePoint> decodeAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        return CodePoint{lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return CodePoint{value, length};
}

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
        auto point = decodeAt(bytes, at);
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
