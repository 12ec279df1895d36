#pragma once

#include <cstddef>
#include <cstdint>

// The operating system's random source.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    //! A uniformly distributed index in [0, bound), bound > 0, without modulo bias.
    virtual std::uint64_t uniformBelow(std::uint64_t bound) = 0;
    //! Fills the bytes with random data.
    virtual void fill(std::uint8_t* bytes, std::size_t count) = 0;
};
