#pragma once

#include <chrono>

#include "platform/ChildProcess.h"

// ChildProcess on posix_spawn: stdin and stderr on /dev/null, stdout on a pipe that is drained while the
// child runs. A child still running after the time limit is killed with its process group (a pipeline's
// members too) and counts as one that could not be started. Safe to use from several threads at once.
class SpawnedChildProcess final : public ChildProcess {
  public:
    explicit SpawnedChildProcess(std::chrono::milliseconds timeLimit = std::chrono::seconds(3))
        : timeLimit(timeLimit) {}

    std::optional<Exit> run(const Launch& launch) override;

  private:
    std::chrono::milliseconds timeLimit;
};
