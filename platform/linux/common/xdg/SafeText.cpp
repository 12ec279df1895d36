/*
 * Converts between UTF-8 and code points and makes foreign bytes printable. decode() and forLog()
 * both walk the input one sequence at a time, but decode() gives up at the first malformed one,
 * while forLog() replaces it and goes on.
 */
#include "platform/linux/common/xdg/SafeText.h"

#include "base/Utf8.h"

namespace {

// The length of the UTF-8 sequence at the start of `bytes` and its code point; none when malformed.
std::optional<std::pair<std::size_t, char32_t>> decodeOne(std::string_view bytes) {
    auto point = Utf8::decodeAt(bytes, 0);
    if (!point) {
        return std::nullopt;
    }
    return std::pair<std::size_t, char32_t>{point->length, point->value};
}

}  // namespace

bool SafeText::isControl(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// Empty input gives an empty string, not nullopt.
std::optional<std::u32string> SafeText::decode(std::string_view utf8) {
    std::u32string points;
    while (!utf8.empty()) {
        auto one = decodeOne(utf8);
        if (!one) {
            return std::nullopt;
        }
        points += one->second;
        utf8.remove_prefix(one->first);
    }
    return points;
}

std::string SafeText::encode(std::u32string_view points) {
    std::string out;
    for (char32_t c : points) {
        Utf8::append(out, c);
    }
    return out;
}

std::string SafeText::forLog(std::string_view bytes, std::size_t limit) {
    std::u32string points;
    while (!bytes.empty()) {
        // Tested only while bytes remain, so text of exactly `limit` points gets no "…": with
        // limit 3, "abc" stays whole and "abcd" becomes "abc…".
        if (points.size() == limit) {
            return encode(points) + "…";
        }
        auto one = decodeOne(bytes);
        points += one && !isControl(one->second) ? one->second : U'?';
        // A malformed byte is skipped alone, so decoding resumes at the next one.
        bytes.remove_prefix(one ? one->first : 1);
    }
    return encode(points);
}
