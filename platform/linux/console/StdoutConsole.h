#pragma once

#include <string_view>

#include "platform/Console.h"

// Diagnostics on standard output, each print one write(2) so lines from several threads never interleave.
class StdoutConsole final : public Console {
  public:
    void print(std::string_view text) override;
};
