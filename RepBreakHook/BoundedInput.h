#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <streambuf>

// A descriptor read as a stream, up to a number of bytes and a moment: past either it ends as if the
// writer had closed it, so that an agent that never closes our standard input cannot hold us.
class BoundedInput final : public std::streambuf {
  public:
    BoundedInput(int descriptor, std::size_t limit, std::chrono::steady_clock::time_point deadline);

    //! Whether the stream ended at the bound rather than at the writer's end.
    bool cutShort() const { return cut; }
    //! Reads what is left, within the same bounds, and throws it away unlooked at: so that the writer's
    //! write completes rather than failing on a closed pipe.
    void discardRest();

  protected:
    int_type underflow() override;

  private:
    int descriptor;
    std::size_t remaining;
    std::chrono::steady_clock::time_point deadline;
    std::array<char, 16384> buffer{};
    bool cut = false;
};
