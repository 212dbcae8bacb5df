// Time points computed on several threads at once and handed on in time
// order, as the sink of the inverse sums expects them.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "inverse/inverse.hpp"

namespace zelvane {

struct finished_point {
    std::size_t i;
    complex_value sums;
};

// Hands finished time points on to `sink` in time order: each thread
// records the points it finished, and whichever thread completes the prefix
// passes it on, one call at a time. Points 0 ... n - 1, each once.
class ordered_handover {
public:
    ordered_handover(std::size_t n, const time_point_sink& sink);
    void finished(std::span<const finished_point> points);

private:
    std::mutex lock_;
    std::vector<complex_value> sums_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    const time_point_sink& sink_;
};

// Runs `work` on `threads` threads at once (at least one: this one), and
// returns when every one has returned. Where the system has no thread to
// spare, the threads it gave share the work all the same.
void run_on_threads(unsigned threads, const std::function<void()>& work);

}  // namespace zelvane
