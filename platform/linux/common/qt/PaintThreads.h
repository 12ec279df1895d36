#pragma once

#include <functional>

// Qt's raster painter and image conversions split large fills and images over the global thread pool,
// which starts a thread per core on a screen's first frames and hands each of them every big fill: a
// burst of wake-ups for pictures of a few hundred pixels that one thread paints as fast.
namespace PaintThreads {

//! One pooled thread that stays, for the whole process; call once, after the application is made.
void keepToOne();
//! Runs the painting on the pooled thread and waits for it: there Qt splits nothing, and a picture costs
//! the thread one wake-up instead of two for every large fill in it.
void paintWhole(const std::function<void()>& paint);

}  // namespace PaintThreads
