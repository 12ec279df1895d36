#pragma once

#include "platform/ChildProcess.h"

// ChildProcess on posix_spawn: stdin and stderr on /dev/null, stdout on a pipe that is drained while the
// child runs. Safe to use from several threads at once.
class SpawnedChildProcess final : public ChildProcess {
  public:
    std::optional<Exit> run(const Launch& launch) override;
};
