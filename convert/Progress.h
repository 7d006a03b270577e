#pragma once
// How far a long piece of work has come, told by the thread doing it as a fraction from 0
// to 1. An empty callback is never called, and the work pays nothing for it.

#include <algorithm>
#include <cstddef>
#include <functional>

namespace vellorin {

using Progress = std::function<void(double fraction)>;

// The callback for one step of a larger piece of work: the step's fractions told as the
// whole's, the step running from `from` to `to` of it. Empty when `whole` is.
inline Progress StepOf(const Progress& whole, double from, double to) {
    if (!whole) {
        return {};
    }
    return [whole, from, to](double fraction) { whole(from + (to - from) * fraction); };
}

// A count of the bytes done of `size`, told as a fraction. Empty when `progress` is.
inline std::function<void(std::size_t done)> ProgressOfBytes(const Progress& progress,
                                                             std::size_t size) {
    if (!progress) {
        return {};
    }
    const double whole = static_cast<double>(std::max<std::size_t>(size, 1));
    return [progress, whole](std::size_t done) {
        progress(std::min(1.0, static_cast<double>(done) / whole));
    };
}

} // namespace vellorin
