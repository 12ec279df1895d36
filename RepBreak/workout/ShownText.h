#pragma once

// Marks a text the user sees: a view translates it under the context given, and lupdate collects it from
// here as it does QT_TRANSLATE_NOOP (RepBreak/CMakeLists.txt names this an alias), so that the texts stand
// in one place without the toolkit.
constexpr const char* shownText(const char* /*context*/, const char* text) {
    return text;
}
