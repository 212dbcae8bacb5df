// The inverse sums of several time points side by side, written once for
// any lane type (see sincos_lanes.hpp). Lane l holds time point first + l
// with its own single-precision sums over ascending k, so every term and
// every partial sum is rounded exactly as the plain loop rounds it:
//     theta = (i * two_pi) * (k / n)
//     sum_re += float(re_k cos theta - im_k sin theta)
//     sum_im += float(re_k sin theta + im_k cos theta)
#pragma once

#include <cstddef>

#include "inverse/lane_kernels.hpp"
#include "inverse/sincos_lanes.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see sincos_lanes.hpp

template <class L, class Slow>
inline std::size_t time_point_lanes(const time_point_problem& problem, std::size_t first, complex_value* sums,
                                    Slow slow) {
    using real = typename L::real;
    constexpr unsigned every_lane = (1U << L::width) - 1;
    // i * two_pi, with i exact as a double.
    const real base = (L::broadcast(static_cast<double>(first)) + L::iota()) * L::broadcast(problem.two_pi);
    typename L::single sum_re = L::single_zero();
    typename L::single sum_im = L::single_zero();
    std::size_t slow_calls = 0;
    for (std::size_t k = 0; k < problem.n; ++k) {
        const real theta = base * L::broadcast(problem.column_ratio[k]);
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
        const real re = L::broadcast(problem.spectrum[k].re);
        const real im = L::broadcast(problem.spectrum[k].im);
        sum_re = sum_re + L::to_single(re * y.c - im * y.s);
        sum_im = sum_im + L::to_single(re * y.s + im * y.c);
    }
    float re_out[L::width];
    float im_out[L::width];
    L::store_single(re_out, sum_re);
    L::store_single(im_out, sum_im);
    for (std::size_t l = 0; l < L::width; ++l) sums[l] = {re_out[l], im_out[l]};
    return slow_calls;
}

}  // namespace
}  // namespace zelvane
