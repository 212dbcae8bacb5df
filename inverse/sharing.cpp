/*
 * Puts time points finished out of order by several threads back into index order, and runs one
 * work function on several threads, the caller's among them.
 */
#include "inverse/sharing.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

namespace zelvane {

ordered_handover::ordered_handover(std::size_t n, const time_point_sink& sink) : sums_(n), done_(n), sink_(sink) {}

void ordered_handover::finished(std::span<const finished_point> points) {
    const std::lock_guard hold(lock_);
    for (const finished_point& point : points) {
        sums_[point.i] = point.sums;
        done_[point.i] = true;
    }
    // The sink runs under the lock, so its calls never overlap, and a point finished early waits
    // until every earlier one is done.
    for (; next_ < done_.size() && done_[next_]; ++next_) sink_(next_, sums_[next_]);
}

void run_on_threads(unsigned threads, const std::function<void()>& work) {
    const unsigned helpers = std::max(1U, threads) - 1;
    std::vector<std::thread> started;
    started.reserve(helpers);
    try {
        for (unsigned t = 0; t < helpers; ++t) started.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: those already started and this one share the
        // work all the same.
    }
    work();
    for (auto& thread : started) thread.join();
}

}  // namespace zelvane
