// The inverse sums of several time points side by side, written once for
// any lane type (see sincos/fast_path.hpp). Lane l holds time point first + l
// with its own single-precision sums over ascending k, so every term and
// every partial sum is rounded exactly as the plain loop rounds it:
//     theta = (i * two_pi) * (k / n)
//     sum_re += float(re_k cos theta - im_k sin theta)
//     sum_im += float(re_k sin theta + im_k cos theta)
#pragma once

#include <array>
#include <cstddef>

#include "inverse/lane_kernels.hpp"
#include "sincos/fast_path.hpp"
#include "sincos/multiword.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see sincos/fast_path.hpp

// sin and cos of each lane of theta, the lanes the fast path leaves
// unsettled finished one at a time.
template <class L, class Slow>
[[gnu::always_inline]] inline fast_result<L> settled_sincos(typename L::real theta, Slow slow,
                                                            std::size_t& slow_calls) {
    constexpr unsigned every_lane = (1U << L::width) - 1;
    fast_result<L> y = fast_sincos<L>(theta);
    const unsigned settled = L::lanes_set(y.settled);
    if (settled != every_lane) {
        double lane_theta[L::width];
        double lane_s[L::width];
        double lane_c[L::width];
        L::store(lane_theta, theta);
        L::store(lane_s, y.s);
        L::store(lane_c, y.c);
        for (std::size_t l = 0; l < L::width; ++l) {
            if ((settled >> l & 1U) != 0) continue;
            const sine_cosine exact = finish_lane(lane_theta[l], slow, slow_calls);
            lane_s[l] = exact.s;
            lane_c[l] = exact.c;
        }
        y.s = L::load(lane_s);
        y.c = L::load(lane_c);
    }
    return y;
}

// One time point's running sums in each lane.
template <class L>
struct lane_sums {
    typename L::single re = L::single_zero();
    typename L::single im = L::single_zero();

    // Adds the term value * e^(+i theta) of one column, each part formed in
    // double and rounded to float, then each sum rounded to float.
    void add(complex_value value, const fast_result<L>& y) {
        const typename L::real value_re = L::broadcast(value.re);
        const typename L::real value_im = L::broadcast(value.im);
        re = re + L::to_single(value_re * y.c - value_im * y.s);
        im = im + L::to_single(value_re * y.s + value_im * y.c);
    }

    void store(complex_value* out) const {
        float re_out[L::width];
        float im_out[L::width];
        L::store_single(re_out, re);
        L::store_single(im_out, im);
        for (std::size_t l = 0; l < L::width; ++l) out[l] = {re_out[l], im_out[l]};
    }
};

// The time points first ... first + width - 1, each summed over every
// column.
template <class L, class Slow>
inline std::size_t time_point_lanes(const time_point_problem& problem, std::size_t first, complex_value* sums,
                                    Slow slow) {
    using real = typename L::real;
    // i * two_pi, with i exact as a double.
    const real base = (L::broadcast(static_cast<double>(first)) + L::iota()) * L::broadcast(problem.two_pi);
    lane_sums<L> point;
    std::size_t slow_calls = 0;
    for (std::size_t k = 0; k < problem.n; ++k)
        point.add(problem.spectrum[k],
                  settled_sincos<L>(base * L::broadcast(problem.column_ratio[k]), slow, slow_calls));
    point.store(sums);
    return slow_calls;
}

// The chains o, 2o, 4o, ... below n of the odd time points
// o = first_odd + 2l in lane l. Doubling a double is exact, so
// theta(2i, k) = theta(i, 2k) bit for bit: the point 2^m o can take column
// k from the chain's point 2^(m - t) o at column 2^t k, for the largest t
// with 2^t k < n (and t <= m). Every angle the chain needs is therefore
// the angle of o at some column, or of a later point 2^j o at a column
// k' >= n / 2, and each is computed once: three quarters of the angles of
// the time points one by one. Phase 0 runs over every column k' of o, and
// phase j over the columns n / 2 <= k' < n of 2^j o; the sine and cosine
// of (2^j o, k') go to every point 2^(j + t) o with 2^t dividing k', as its
// column k' / 2^t. Each point thus receives its columns in ascending
// order, and its sums are rounded exactly as the plain loop rounds them.
// sums[m * width + l] receives the point 2^m o_l for m below
// chain_levels(first_odd, n) (meaningless where that point is n or more).
template <class L, class Slow>
inline std::size_t chain_lanes(const time_point_problem& problem, std::size_t first_odd, complex_value* sums,
                               Slow slow) {
    using real = typename L::real;
    const std::size_t n = problem.n;
    const std::size_t levels = chain_levels(first_odd, n);
    std::array<lane_sums<L>, max_chain_levels> points{};
    std::size_t slow_calls = 0;

    double lane_point[L::width];
    for (std::size_t l = 0; l < L::width; ++l) lane_point[l] = static_cast<double>(first_odd + 2 * l);
    for (std::size_t j = 0; j < levels; ++j) {
        // i * two_pi for i = 2^j o; lanes whose point lies beyond the
        // response take an angle of point 1, which the fast path settles.
        double lane_base[L::width];
        for (std::size_t l = 0; l < L::width; ++l)
            lane_base[l] = (lane_point[l] < static_cast<double>(n) ? lane_point[l] : 1.0) * problem.two_pi;
        const real base = L::load(lane_base);
        // The sums of 2^j o itself, every column's, stay in registers; the
        // later points of the chain take the even columns.
        lane_sums<L> own = points[j];
        const std::size_t last = levels - 1;
        for (std::size_t k = j == 0 ? 0 : (n + 1) / 2; k < n; ++k) {
            const fast_result<L> y = settled_sincos<L>(base * L::broadcast(problem.column_ratio[k]), slow, slow_calls);
            own.add(problem.spectrum[k], y);
            if (k % 2 != 0 || j == last) continue;
            if (k == 0) {
                for (std::size_t m = j + 1; m < levels; ++m) points[m].add(problem.spectrum[0], y);
                continue;
            }
            for (std::size_t m = j + 1, column = k / 2;; ++m, column /= 2) {
                points[m].add(problem.spectrum[column], y);
                if (m == last || column % 2 != 0) break;
            }
        }
        points[j] = own;
        for (double& point : lane_point) point *= 2.0;
    }
    for (std::size_t m = 0; m < levels; ++m) points[m].store(sums + m * L::width);
    return slow_calls;
}

// The kernels of lane type L, each angle the fast path leaves unsettled
// finished by the multiword slow path.
template <class L>
struct kernels_of {
    static std::size_t time_points(const time_point_problem& problem, std::size_t first, complex_value* sums) {
        return time_point_lanes<L>(problem, first, sums, sincos_multiword);
    }
    static std::size_t chains(const time_point_problem& problem, std::size_t first_odd, complex_value* sums) {
        return chain_lanes<L>(problem, first_odd, sums, sincos_multiword);
    }
    static lane_kernels table(sincos_path path) { return {path, L::width, time_points, chains}; }
};

}  // namespace
}  // namespace zelvane
