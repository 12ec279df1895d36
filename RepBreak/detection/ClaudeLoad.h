#pragma once

#include <optional>

#include "base/Time.h"

// Whether Claude works, judged from its CPU samples: it does once the load has stayed at or above the
// threshold for the sustained spell, and stops with the first sample below the threshold.
class ClaudeLoad {
  public:
    enum class Spike { unchanged, started, ended };

    double threshold = 5.0;
    double sustainedSeconds = 2.0;

    //! Takes a sample made at `at`; says whether it started or ended a spike of high load.
    Spike sample(double cpu, MonotonicInstant at);
    //! How long the load has been high at `at`; 0 outside a spike.
    double sustained(MonotonicInstant at) const;
    //! After a spell without samples: a spike not yet long enough counts afresh from the next sample.
    void forgetShortSpike();
    bool isActive() const { return active; }
    double lastSample() const { return last; }

  private:
    std::optional<MonotonicInstant> spikeStart;
    double last = 0;
    bool active = false;
};
