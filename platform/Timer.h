#pragma once

// A scheduled action on the main loop. Destroying the handle invalidates the timer, so a timer never
// outlives the object that holds it.
class Timer {
  public:
    virtual ~Timer() = default;
    //! Stops the timer for good; its action will not run again. Safe to call more than once.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};
