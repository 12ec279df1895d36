#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/RandomSource.h"

// A random (version 4) UUID.
class Uuid {
  public:
    static Uuid random(RandomSource& source);

    //! Lower-case 8-4-4-4-12 hex text.
    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const { return value; }
    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;  // NOLINT(modernize-use-nullptr): a false report

  private:
    std::array<std::uint8_t, 16> value{};
};
