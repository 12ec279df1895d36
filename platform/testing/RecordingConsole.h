#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

// Keeps every printed text, one entry per print. Tests may add their own markers (a callback ran, a
// window call happened) into the same sequence to check the order of output and effects.
class RecordingConsole final : public Console {
  public:
    void print(std::string_view text) override;
    void mark(std::string_view marker);

    std::vector<std::string> entries() const;
    //! Entries recorded since the last call, then forgets them.
    std::vector<std::string> take();
    void clear();

  private:
    mutable std::mutex mutex;
    std::vector<std::string> recorded;
};
