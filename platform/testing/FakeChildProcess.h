#pragma once

#include <optional>
#include <vector>

#include "platform/ChildProcess.h"

// Answers every run with the scripted exit (none = the launch fails) and keeps each launch it was given.
class FakeChildProcess final : public ChildProcess {
  public:
    std::optional<Exit> run(const Launch& launch) override {
        launches.push_back(launch);
        return result;
    }

    std::optional<Exit> result;
    std::vector<Launch> launches;
};
