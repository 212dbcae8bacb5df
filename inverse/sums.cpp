// The inverse sums: every time point's single-precision sum over ascending
// columns, computed a vector of time points at a time, shared out among
// threads and handed on in time order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>

#include "inverse/angle.hpp"
#include "inverse/float_environment.hpp"
#include "inverse/inverse.hpp"
#include "inverse/lane_kernels.hpp"
#include "inverse/sharing.hpp"
#include "sincos/fast_path.hpp"
#include "sincos/one_lane.hpp"

namespace zelvane {
namespace {

// The widest vector of time points any kernel computes at once.
constexpr std::size_t max_width = 16;

// A well-mixed 64-bit value of k (splitmix64's finaliser): which columns a
// share below 1 sends to the exact path.
std::uint64_t mixed(std::uint64_t k) {
    k += 0x9e3779b97f4a7c15ULL;
    k = (k ^ (k >> 30)) * 0xbf58476d1ce4e5b9ULL;
    k = (k ^ (k >> 27)) * 0x94d049bb133111ebULL;
    return k ^ (k >> 31);
}

}  // namespace

std::vector<column_inputs> column_inputs_of(std::span<const complex_value> spectrum, double exact_share) {
    const std::size_t n = spectrum.size();
    std::vector<column_inputs> columns(n);
    const double rows = static_cast<double>(n);
    const bool approximated = n <= approximated_rows;
    for (std::size_t k = 0; k < n; ++k) {
        column_inputs& column = columns[k];
        const double index = static_cast<double>(k);
        column.ratio = index / rows;
        // k - n q exactly: n q = p + e by Dekker's product, k - p is exact as
        // p is within a rounding of k, and k - n q, the remainder of a
        // correctly rounded quotient, is a double.
        const pair_of<one_lane> product = two_product<one_lane>(rows, column.ratio);
        column.residual = ((index - product.hi) - product.lo) / rows;
        column.re = spectrum[k].re;
        column.im = spectrum[k].im;
        const bool forced =
            exact_share >= 1.0 || (exact_share > 0.0 && static_cast<double>(mixed(k)) < exact_share * 0x1p64);
        column.margin = approximated && !forced ? (std::fabs(column.re) + std::fabs(column.im)) * 0x1p-43
                                                : std::numeric_limits<double>::infinity();
    }
    return columns;
}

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

inverse_options default_inverse_options(unsigned threads) { return {threads, available_sincos_paths().front(), 0.0}; }

inverse_counts inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options,
                            const time_point_sink& sink) {
    // The columns' inputs and every thread's sums alike.
    const default_float_environment environment;
    const std::size_t n = spectrum.size();
    const std::vector<column_inputs> columns = column_inputs_of(spectrum, options.exact_share);
    const time_point_problem problem{columns.data(), n, two_pi()};
    const lane_kernels& kernels = kernels_for(options.path);
    const std::size_t width = kernels.width;

    ordered_handover out(n, sink);
    // A vector of consecutive time points an item.
    const std::size_t items = (n + width - 1) / width;
    std::atomic<std::size_t> next_item{0};
    std::mutex counts_lock;
    inverse_counts counts;
    run_on_threads(options.threads, [&] {
        const default_float_environment thread_environment;
        std::array<complex_value, max_width> sums{};
        std::vector<finished_point> points;
        inverse_counts own;
        for (std::size_t item = next_item++; item < items; item = next_item++) {
            const std::size_t first = item * width;
            own += kernels.time_point_sums(problem, first, sums.data());
            points.clear();
            for (std::size_t l = 0; l < width && first + l < n; ++l) points.push_back({first + l, sums[l]});
            out.finished(points);
        }
        const std::lock_guard hold(counts_lock);
        counts += own;
    });
    return counts;
}

std::vector<complex_value> inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options) {
    std::vector<complex_value> sums(spectrum.size());
    inverse_sums(spectrum, options, [&](std::size_t i, complex_value point) { sums[i] = point; });
    return sums;
}

}  // namespace zelvane
