#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text from files other programs wrote, on its way into log lines and menus: one line, in its own
// reading order, of a bounded length.
class SafeText {
  public:
    //! Control characters (C0, DEL, C1), the bidi embedding, override, isolate and mark characters,
    //! and the line and paragraph separators: what could break a line or reorder the text around it.
    static bool isControl(char32_t point);
    //! The code points of well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
    static std::optional<std::u32string> decode(std::string_view utf8);
    static std::string encode(std::u32string_view points);
    //! Any bytes as printable text: what is not well-formed UTF-8, and every control character, becomes
    //! "?"; beyond `limit` code points the rest is cut and "…" ends the text.
    static std::string forLog(std::string_view bytes, std::size_t limit = 200);
};
