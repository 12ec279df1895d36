#pragma once

#include <string_view>

// Where diagnostics go: each print is one write of the text and a line break.
class Console {
  public:
    virtual ~Console() = default;
    virtual void print(std::string_view text) = 0;
};
