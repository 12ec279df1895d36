#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
namespace Utf8 {

struct CodePoint {
    char32_t value;
    std::size_t length;  // in bytes
};

//! The code point that starts at the byte offset, or none where no valid sequence starts.
std::optional<CodePoint> decodeAt(std::string_view text, std::size_t at);

//! True when the whole text is a sequence of valid code points.
bool isValid(std::string_view text);

//! Appends the code point's bytes; the caller has checked that it is one.
void append(std::string& out, char32_t point);

}  // namespace Utf8
