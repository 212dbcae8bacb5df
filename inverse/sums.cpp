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

#include "driver/cpu_count.hpp"
#include "inverse/inverse.hpp"
#include "inverse/lane_kernels.hpp"

namespace zelvane {
namespace {

// Twice the angle of the negative real axis: the program's value of 2 pi.
double two_pi() { return std::atan2(0.0, -1.0) + std::atan2(0.0, -1.0); }

// The widest vector of time points any kernel computes at once.
constexpr std::size_t max_width = 16;

struct finished_point {
    std::size_t i;
    complex_value sums;
};

// Hands finished time points on in time order: each thread records the
// points it finished, and whichever thread completes the prefix passes it
// on.
class ordered_handover {
public:
    ordered_handover(std::size_t n, const time_point_sink& sink) : sums_(n), done_(n), sink_(sink) {}

    void finished(std::span<const finished_point> points) {
        const std::lock_guard hold(lock_);
        for (const finished_point& point : points) {
            sums_[point.i] = point.sums;
            done_[point.i] = true;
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

// One item of the shared counter: the time points it computes, all
// finished at once.
void compute_item(const time_point_problem& problem, const lane_kernels& kernels, bool share_chain, std::size_t item,
                  std::vector<finished_point>& points) {
    const std::size_t n = problem.n;
    const std::size_t width = kernels.width;
    std::array<complex_value, max_width * max_chain_levels> sums{};
    points.clear();
    if (!share_chain) {
        // Item b is the time points b * width ... b * width + width - 1.
        const std::size_t first = item * width;
        kernels.time_point_sums(problem, first, sums.data());
        for (std::size_t l = 0; l < width && first + l < n; ++l) points.push_back({first + l, sums[l]});
        return;
    }
    if (item == 0) {
        // Time point 0 is no odd point's chain; it is the first lane of the
        // vector from 0.
        kernels.time_point_sums(problem, 0, sums.data());
        points.push_back({0, sums[0]});
        return;
    }
    // Item b > 0 is the chains of the odd points 2 width (b - 1) + 1, + 3, ...
    const std::size_t first_odd = 2 * width * (item - 1) + 1;
    kernels.chain_sums(problem, first_odd, sums.data());
    const std::size_t levels = chain_levels(first_odd, n);
    for (std::size_t m = 0; m < levels; ++m)
        for (std::size_t l = 0; l < width; ++l) {
            const std::size_t i = (first_odd + 2 * l) << m;
            if (i < n) points.push_back({i, sums[m * width + l]});
        }
}

}  // namespace

const lane_kernels& kernels_for(sincos_path path) {
    switch (path) {
#if defined(ZELVANE_X86_LANES)
        case sincos_path::avx512:
            return avx512_kernels();
        case sincos_path::avx2:
            return avx2_kernels();
#endif
        default:
            return one_lane_kernels();
    }
}

inverse_options default_inverse_options() { return {usable_cpu_count(), available_sincos_paths().front(), true}; }

void inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options,
                  const time_point_sink& sink) {
    const std::size_t n = spectrum.size();
    std::vector<double> column_ratio(n);
    for (std::size_t k = 0; k < n; ++k) column_ratio[k] = static_cast<double>(k) / static_cast<double>(n);
    const time_point_problem problem{spectrum.data(), column_ratio.data(), n, two_pi()};
    const lane_kernels& kernels = kernels_for(options.path);
    const std::size_t width = kernels.width;

    ordered_handover out(n, sink);
    // Without sharing, a vector of time points an item; with it, time point
    // 0 and then a vector of odd points' chains an item.
    const std::size_t odd_points = n / 2;
    const std::size_t items = !options.share_chain ? (n + width - 1) / width
                              : n == 0             ? 0
                                                   : 1 + (odd_points + width - 1) / width;
    std::atomic<std::size_t> next_item{0};
    const auto worker = [&] {
        std::vector<finished_point> points;
        for (std::size_t item = next_item++; item < items; item = next_item++) {
            compute_item(problem, kernels, options.share_chain, item, points);
            out.finished(points);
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
