#pragma once

#include "platform/RandomSource.h"

// Draws from the kernel's random pool (getrandom), never seeded by us.
class SystemRandomSource final : public RandomSource {
  public:
    std::uint64_t uniformBelow(std::uint64_t bound) override;
    void fill(std::uint8_t* bytes, std::size_t count) override;
};
