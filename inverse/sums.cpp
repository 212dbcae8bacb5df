// The inverse sums: every time point's single-precision sum over ascending
// columns, computed a vector of time points at a time, shared out among
// threads and handed on in time order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>

#include "inverse/inverse.hpp"
#include "inverse/lane_kernels.hpp"

namespace zelvane {
namespace {

// Twice the angle of the negative real axis: the program's value of 2 pi.
double two_pi() { return std::atan2(0.0, -1.0) + std::atan2(0.0, -1.0); }

// The widest vector of time points any kernel computes at once.
constexpr std::size_t max_width = 16;

// Hands finished time points on in time order: each thread records the
// block it finished, and whichever thread completes the prefix passes it on.
class ordered_handover {
public:
    ordered_handover(std::size_t n, const time_point_sink& sink) : sums_(n), done_(n), sink_(sink) {}

    void finished(std::size_t first, std::span<const complex_value> sums) {
        const std::lock_guard hold(lock_);
        for (std::size_t l = 0; l < sums.size(); ++l) {
            sums_[first + l] = sums[l];
            done_[first + l] = true;
        }
        for (; next_ < done_.size() && done_[next_]; ++next_) sink_(next_, sums_[next_]);
    }

private:
    std::mutex lock_;
    std::vector<complex_value> sums_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    const time_point_sink& sink_;
};

}  // namespace

inverse_options default_inverse_options() {
    return {std::max(1U, std::thread::hardware_concurrency()), available_sincos_paths().front()};
}

void inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options,
                  const time_point_sink& sink) {
    const std::size_t n = spectrum.size();
    std::vector<double> column_ratio(n);
    for (std::size_t k = 0; k < n; ++k) column_ratio[k] = static_cast<double>(k) / static_cast<double>(n);
    const time_point_problem problem{spectrum.data(), column_ratio.data(), n, two_pi()};
    const lane_kernels& kernels = kernels_for(options.path);
    const std::size_t width = kernels.width;

    ordered_handover out(n, sink);
    const std::size_t blocks = (n + width - 1) / width;
    std::atomic<std::size_t> next_block{0};
    const auto worker = [&] {
        std::array<complex_value, max_width> sums{};
        for (std::size_t block = next_block++; block < blocks; block = next_block++) {
            const std::size_t first = block * width;
            kernels.time_point_sums(problem, first, sums.data());
            out.finished(first, std::span(sums).first(std::min(width, n - first)));
        }
    };

    const unsigned helpers = std::max(1U, options.threads) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // The system has no thread to spare: the threads already started and
        // this one share the work all the same.
    }
    worker();
    for (auto& thread : threads) thread.join();
}

std::vector<complex_value> inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options) {
    std::vector<complex_value> sums(spectrum.size());
    inverse_sums(spectrum, options, [&](std::size_t i, complex_value point) { sums[i] = point; });
    return sums;
}

}  // namespace zelvane
