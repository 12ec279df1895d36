#pragma once

#include <string>
#include <string_view>

//! The piece written count times in a row (box-drawing rules of the log).
inline std::string repeated(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}
