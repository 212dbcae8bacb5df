// The inverse sums of several time points side by side, written once for
// any lane type (see sincos/fast_path.hpp). Lane l holds time point
// first + l with its own single-precision sums over ascending k, so every
// term and every partial sum is rounded exactly as the plain loop rounds
// it, with c* and s* the correctly rounded cosine and sine of theta:
//     theta = (i · two_pi) · (k / n)
//     sum_re += float(fl(fl(re_k · c*) - fl(im_k · s*)))
//     sum_im += float(fl(fl(re_k · s*) + fl(im_k · c*)))
//
// Only the float term reaches a sum, and 43 good bits of the sine and
// cosine settle it almost always. So each term is first formed from an
// approximation c', s' with a proven absolute bound, and kept only when the
// bound shows that the float is the plain loop's, bit for bit; otherwise
// that column is formed from the correctly rounded sine-cosine (the exact
// path). u = 2^-53 below; a rounding to nearest of x errs by at most u · |x|,
// and by at most u / 2 where |x| <= 1 + 2^-60.
//
// 1. The float-level test. Let |c' - cos theta|, |s' - sin theta| <= delta
//    and t = the real term formed from c', s' as the plain loop forms it
//    from c*, s* (a = re_k, b = im_k; the imaginary term likewise):
//      |c* - c'| <= delta + u / 2                 c* = RN(cos theta), |cos| <= 1
//      |d* - (a · c* - b · s*)| <= (|a| + |b|) · (2 · u + u^2)
//                                                 two products, one difference
//      |t - (a · c' - b · s')| <= (|a| + |b|) · (1 + delta) · (2 · u + u^2)
//                                                 the same with c', s', fused
//                                                 or not: one rounding of b · s'
//                                                 and one of the result at most
//                                                 each
//      |(a · c* - b · s*) - (a · c' - b · s')| <= (|a| + |b|) · (delta + u / 2)
//    so |d* - t| <= (|a| + |b|) · (delta + 4.5 · u + 3 · u^2 + 2.1 · u · delta),
//    with d* the plain loop's double term (gappa: <= 840 · u · (|a| + |b|)
//    for delta = 800 · u, tools/inverse_float_test.g). With E at least
//    that: RN
//    and the float rounding are monotone and d* is a double, so
//        float(RN(t - E)) <= float(d*) <= float(RN(t + E)),
//    and where the two ends are the same float, that float is the term.
//    They are compared as floats: -0 equals +0, and a zero term never
//    changes a sum (a float sum that starts at +0 never becomes -0 in
//    rounding to nearest), so either zero serves. An infinite or
//    not-a-number part of the value makes E infinite or not-a-number, the
//    ends differ, and the column takes the exact path.
//    1b. The same holds one step on: float addition rounds monotonely, so
//    the new sum lies between sum + float(RN(t - E)) and
//    sum + float(RN(t + E)), each added in float; where those are the same
//    float, it is the new sum, whichever float the term is. That settles a
//    term far below the sum's last bit, such as a sine near 10^-16 times a
//    value (a sum that starts at +0 is never -0, so a zero of either sign
//    gives the same sum here too).
//    The plain loop's products cannot underflow: |a|, |b| >= 2^-149 where
//    nonzero, and |c*|, |s*| > 2^-80 where nonzero for every angle below
//    2^20. Those formed from c', s' can, where the approximation of a sine
//    or cosine near zero comes out tiny: a product in the subnormal range
//    errs by at most 2^-1075 more than u times itself, so t errs by at most
//    2 · 2^-1075 beyond the bound above. E's room over that bound (below,
//    1024 · u against 840 · u times |a| + |b|) is at least
//    183 · u · 2^-149 > 2^-195 where a part is nonzero, and covers it many
//    times over; a zero part gives an exact zero product.
// 2. The approximation: a rotation along k. For the time point's
//    B = fl(i · two_pi), the angles phi_k = B · k / n step by beta = B / n
//    exactly, and theta_k = fl(B · q_k), q_k = fl(k / n), misses phi_k by
//        eta_k = phi_k - theta_k = (B · q_k - theta_k) + B · (k / n - q_k),
//    the first part exact by a fused multiply-add (or Dekker's product),
//    the second from the column's residual r_k = k / n - q_k, formed once a
//    column exactly as k - n · q_k and divided by n. For n <= 2^17, theta <
//    2^19.66: |B · q - theta| <= 2^-34, |B · r| <= 2^-34.34, so
//        |eta| <= 2^-33.16, eta^2 / 2 <= 2^-67.3,
//    and eta as computed errs by at most 2 · u · |B · r| + u · |eta| <= 2^-85.25
//    (the residual's rounding, the product B · r_k's and the sum's; fused,
//    u · |B · r| + u · |eta| <= 2^-85.6).
//    (C_k, S_k) carries (cos phi_k, sin phi_k); e_k is the 2-norm of its
//    error. Line by line:
//    a. Restart, every restart_interval columns, from the fast path's
//       pairs for theta_k (error <= 2^-74.4, sincos/fast_path.hpp step 3):
//         C = ch + (cl - sh · eta)     cos(theta + eta) to eta^2 / 2
//         S = sh + (sl + ch · eta)     sin(theta + eta) likewise
//       each component: final rounding u / 2, eta^2 / 2 <= 2^-67.3, the
//       pairs 2^-74.4 (gappa: below 2^-74.5, tools/sincos_sine.g), the inner
//       roundings 2^-85, eta's own error 2^-85.25: <= 2^-54 · (1 + 2^-13), so
//         e_restart <= sqrt 2 · 2^-54 · (1 + 2^-13) <= 0.7072 · u
//       (gappa: each component <= 2^-54 · (1 + 2^-13.19),
//       tools/inverse_restart.g).
//    b. The step constants, once a time point: beta_hi = fl(B / n), its
//       remainder B - n · beta_hi exact, beta_lo = that / n (error
//       u · |beta_lo| <= 2^-103.3), and from the fast path's pairs of beta_hi
//         c_beta = ch + (cl - sh · beta_lo),  s_beta = sh + (sl + ch · beta_lo):
//       u / 2 final rounding, 2^-74.4 the pairs, beta_lo^2 / 2 <= 2^-101:
//         |c_beta - cos beta|, |s_beta - sin beta| <= 2^-54 · (1 + 2^-20)
//       (gappa: tools/inverse_step_constants.g).
//    c. Each step (C, S) <- (C · c_beta - S · s_beta, S · c_beta + C · s_beta):
//       the constants' error is a scaled rotation of 2-norm
//       <= sqrt 2 · 2^-54 · (1 + 2^-20) <= 0.7072 · u (times
//       |(C, S)| <= 1 + 2^-40); the roundings: fused,
//       u · (|S · s_beta| + |C'|) and u · (|C · s_beta| + |S'|),
//       2-norm <= 2 · u · (1 + 2^-40); not fused, one more product each,
//       2-norm <= (1 + sqrt 2) · u · (1 + 2^-40) <= 2.4143 · u · (1 + 2^-40).
//       A rotation keeps the error's norm, so each step adds at most
//         sigma = 3.1216 · u
//       (gappa: the constants' part <= 0.70720 · u, the roundings
//       <= 2.3585 · u not fused and <= 2.2361 · u fused,
//       tools/inverse_rotation.g and tools/inverse_rotation_fused.g:
//       3.0657 · u in all).
//    d. The output for theta_k after m steps from the restart:
//         c' = C + S · eta,   s' = S - C · eta
//       (cos(phi - eta) = cos phi + sin phi · eta to eta^2 / 2): the carried
//       error times 1 + |eta|, eta's own error 2^-85.25, eta^2 / 2, and the
//       roundings u · |c'| + u · |S · eta| (one fewer fused):
//         delta_m <= (0.7072 · u + m · sigma) · (1 + 2^-33) + u · (1 + 2^-14)
//                    + 2^-67.3.
//    With restart_interval = 256, m <= 255: 0.7072 + 255 · 3.1216 = 796.72,
//    and delta <= 797.72 · u (gappa: 797.85 · u from the carried error and
//    the output's roundings, tools/inverse_output.g). Step 1's proof takes
//    delta = 800 · u, above both, and gives the margin the test needs,
//    840 · u · (|a| + |b|) (the derivation: (800 · u + 4.5 · u + tiny) ·
//    (|a| + |b|)). E = fl(|a| + |b|) · 2^-43 = 1024 · u · fl(|a| + |b|)
//    covers it with room for the rounding of |a| + |b| (the power of two
//    multiplies exactly).
//    Terms that fail step 1: about 10^-6 of them on random spectra, and
//    where theta is a multiple of pi / 2 (4 · i · k = 0 mod n) and a part of
//    the value is zero, the term hangs on a sine or cosine near 10^-16 that an
//    absolute bound cannot settle. Step 1b settles nearly all of those; the
//    exact path forms about 5 · 10^-7 of the terms of a random spectrum and
//    10^-4 of a real one (n = 20,000).
#pragma once

#include <cstddef>

#include "inverse/lane_kernels.hpp"
#include "sincos/fast_path.hpp"
#include "sincos/multiword.hpp"
#include "sincos/one_lane.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see sincos/fast_path.hpp

// a * b + c, rounded once where the lanes have a fused multiply-add and
// twice elsewhere; the bounds above count the worse.
template <class L>
[[gnu::always_inline]] inline typename L::real mul_add(typename L::real a, typename L::real b, typename L::real c) {
    if constexpr (L::fused) {
        return L::fma(a, b, c);
    } else {
        return a * b + c;
    }
}

// a * b - p exactly, for p = fl(a * b).
template <class L>
[[gnu::always_inline]] inline typename L::real product_error(typename L::real a, typename L::real b,
                                                             typename L::real p) {
    if constexpr (L::fused) {
        return L::fma(a, b, -p);
    } else {
        return two_product<L>(a, b).lo;
    }
}

// sin and cos of each lane of theta, correctly rounded: the fast path, and
// the slow path for the lanes it leaves unsettled, one at a time.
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

// (C, S) of step 2: the cosine and sine of each lane's phi_k.
template <class L>
struct carried_angle {
    typename L::real c;
    typename L::real s;
};

// One column's angle in each lane: theta_k and eta_k = phi_k - theta_k.
template <class L>
struct column_angle {
    typename L::real theta;
    typename L::real eta;
};

template <class L>
[[gnu::always_inline]] inline column_angle<L> angle_at(typename L::real base, const column_inputs& column) {
    const typename L::real q = L::broadcast(column.ratio);
    const typename L::real theta = base * q;
    if constexpr (L::fused) {
        return {theta, L::fma(base, L::broadcast(column.residual), L::fma(base, q, -theta))};
    } else {
        return {theta, product_error<L>(base, q, theta) + base * L::broadcast(column.residual)};
    }
}

// Step 2a: (cos phi, sin phi) for phi = theta + eta, from the fast path's
// pairs for theta.
template <class L>
[[gnu::always_inline]] inline carried_angle<L> restart_at(const column_angle<L>& angle) {
    const fast_parts<L> y = fast_sincos_parts<L>(angle.theta);
    return {y.cosine.hi + (y.cosine.lo - y.sine.hi * angle.eta), y.sine.hi + (y.sine.lo + y.cosine.hi * angle.eta)};
}

// Step 2b: the rotation by beta = base / n in each lane.
template <class L>
[[gnu::always_inline]] inline carried_angle<L> step_of(typename L::real base, std::size_t n) {
    using real = typename L::real;
    const real rows = L::broadcast(static_cast<double>(n));
    const real beta_hi = base / rows;
    // base - n · beta_hi: the remainder of a correctly rounded quotient is a
    // double, and base and n · beta_hi are close enough for the first
    // difference to be exact.
    const real product = beta_hi * rows;
    const real beta_lo = ((base - product) - product_error<L>(beta_hi, rows, product)) / rows;
    const fast_parts<L> y = fast_sincos_parts<L>(beta_hi);
    return {y.cosine.hi + (y.cosine.lo - y.sine.hi * beta_lo), y.sine.hi + (y.sine.lo + y.cosine.hi * beta_lo)};
}

// Step 2c.
template <class L>
[[gnu::always_inline]] inline carried_angle<L> rotated(const carried_angle<L>& v, const carried_angle<L>& step) {
    return {mul_add<L>(v.c, step.c, -(v.s * step.s)), mul_add<L>(v.s, step.c, v.c * step.s)};
}

// Step 2d: c' and s' for the column's theta.
template <class L>
[[gnu::always_inline]] inline carried_angle<L> approximation_at(const carried_angle<L>& v, typename L::real eta) {
    return {mul_add<L>(v.s, eta, v.c), mul_add<L>(-v.c, eta, v.s)};
}

// The column's terms as the plain loop forms them: each part in double
// from the correctly rounded c*, s* and rounded to float.
inline complex_value exact_term(const column_inputs& value, const sine_cosine& y) {
    const double re = value.re;
    const double im = value.im;
    return {static_cast<float>(re * y.c - im * y.s), static_cast<float>(re * y.s + im * y.c)};
}

// One time point's running sums in each lane.
template <class L>
struct lane_sums {
    using single = typename L::single;
    single re = L::single_zero();
    single im = L::single_zero();

    // Adds each lane's float terms, then rounds each sum to float.
    void add(single term_re, single term_im) {
        re = re + term_re;
        im = im + term_im;
    }

    void store(complex_value* out) const {
        float re_out[L::width];
        float im_out[L::width];
        L::store_single(re_out, re);
        L::store_single(im_out, im);
        for (std::size_t l = 0; l < L::width; ++l) out[l] = {re_out[l], im_out[l]};
    }
};

// A column's float terms from the approximation: the floats of both ends
// of the margin, and whether they are the same in every lane (step 1).
template <class L>
struct tested_terms {
    typename L::single re_low;
    typename L::single re_high;
    typename L::single im_low;
    typename L::single im_high;
    bool settled;
};

template <class L>
[[gnu::always_inline]] inline tested_terms<L> test_terms(const column_inputs& value, const carried_angle<L>& y) {
    using real = typename L::real;
    const real a = L::broadcast(value.re);
    const real b = L::broadcast(value.im);
    const real e = L::broadcast(value.margin);
    const real term_re = mul_add<L>(a, y.c, -(b * y.s));
    const real term_im = mul_add<L>(a, y.s, b * y.c);
    tested_terms<L> t{L::to_single(term_re - e), L::to_single(term_re + e), L::to_single(term_im - e),
                      L::to_single(term_im + e), false};
    t.settled = L::all_same(t.re_low, t.re_high, t.im_low, t.im_high);
    return t;
}

// The exact path, for the lanes of a column that neither step 1 nor step 1b
// settled: a few such lanes (a term within the margin of a float's rounding
// boundary, or a zero part at a multiple of pi / 2 while the sum is still
// small) one at a time, many (a column sent to the exact path as a whole)
// in the sine-cosine's vector path. `low` holds sum + float(t - E) in each
// lane, the new sum where step 1b holds.
template <class L, class Slow>
[[gnu::noinline, gnu::cold]] void add_exact(lane_sums<L>& point, const column_inputs& value, unsigned unsettled,
                                            const lane_sums<L>& low, typename L::real theta, Slow slow,
                                            inverse_counts& counts) {
    if (static_cast<std::size_t>(__builtin_popcount(unsettled)) > L::width / 4) {
        const fast_result<L> y = settled_sincos<L>(theta, slow, counts.slow_calls);
        const typename L::real value_re = L::broadcast(value.re);
        const typename L::real value_im = L::broadcast(value.im);
        point.add(L::to_single(value_re * y.c - value_im * y.s), L::to_single(value_re * y.s + value_im * y.c));
        counts.exact_terms += L::width;
        return;
    }
    float sum_re[L::width];
    float sum_im[L::width];
    float new_re[L::width];
    float new_im[L::width];
    double lane_theta[L::width];
    L::store_single(sum_re, point.re);
    L::store_single(sum_im, point.im);
    L::store_single(new_re, low.re);
    L::store_single(new_im, low.im);
    L::store(lane_theta, theta);
    for (std::size_t l = 0; l < L::width; ++l) {
        if ((unsettled >> l & 1U) == 0) continue;
        const fast_result<one_lane> fast = fast_sincos<one_lane>(lane_theta[l]);
        const sine_cosine y =
            fast.settled ? sine_cosine{fast.s, fast.c} : finish_lane(lane_theta[l], slow, counts.slow_calls);
        const complex_value term = exact_term(value, y);
        new_re[l] = sum_re[l] + term.re;
        new_im[l] = sum_im[l] + term.im;
        ++counts.exact_terms;
    }
    point.re = L::load_single(new_re);
    point.im = L::load_single(new_im);
}

// Adds a column's terms: step 1, else step 1b (float addition is monotone
// too, so where sum + low and sum + high are the same float, that is the
// new sum whichever float the term is; lanes that step 1 settled agree
// either way), else the exact path.
template <class L, class Slow>
[[gnu::always_inline]] inline void add_column(lane_sums<L>& point, const column_inputs& value,
                                              const tested_terms<L>& terms, typename L::real theta, Slow slow,
                                              inverse_counts& counts) {
    if (terms.settled) [[likely]] {
        point.add(terms.re_low, terms.im_low);
        return;
    }
    const lane_sums<L> low{point.re + terms.re_low, point.im + terms.im_low};
    const typename L::single re_high = point.re + terms.re_high;
    const typename L::single im_high = point.im + terms.im_high;
    if (L::all_same(low.re, re_high, low.im, im_high)) [[likely]] {
        point = low;
        return;
    }
    constexpr unsigned every_lane = (1U << L::width) - 1;
    add_exact<L>(point, value, ~L::same_lanes(low.re, re_high, low.im, im_high) & every_lane, low, theta, slow, counts);
}

// i * two_pi for the lanes' time points first, first + 1, ...; lanes past
// the last time point take time point 0, whose angles are all 0.
template <class L>
inline typename L::real lane_bases(const time_point_problem& problem, std::size_t first) {
    double lane_point[L::width];
    for (std::size_t l = 0; l < L::width; ++l)
        lane_point[l] = first + l < problem.n ? static_cast<double>(first + l) : 0.0;
    return L::load(lane_point) * L::broadcast(problem.two_pi);
}

// Walks the columns of the time points first ... first + width - 1 in
// ascending k, the rotation restarted every restart_interval columns, and
// hands each column's index, angle and approximation c', s' to `visit`.
// The sums and the tests that measure the approximation both walk here, so
// the tests see exactly what the sums test.
template <class L, class Visit>
[[gnu::always_inline]] inline void walk_columns(const time_point_problem& problem, std::size_t first, Visit visit) {
    const std::size_t n = problem.n;
    const typename L::real base = lane_bases<L>(problem, first);
    const carried_angle<L> step = step_of<L>(base, n);
    for (std::size_t start = 0; start < n; start += restart_interval) {
        const std::size_t end = n - start < restart_interval ? n : start + restart_interval;
        carried_angle<L> v = restart_at<L>(angle_at<L>(base, problem.columns[start]));
        for (std::size_t k = start; k < end; ++k) {
            const column_angle<L> angle = angle_at<L>(base, problem.columns[k]);
            visit(k, angle, approximation_at<L>(v, angle.eta));
            v = rotated<L>(v, step);
        }
    }
}

// The time points first ... first + width - 1, each summed over every
// column.
template <class L, class Slow>
inline inverse_counts time_point_lanes(const time_point_problem& problem, std::size_t first, complex_value* sums,
                                       Slow slow) {
    lane_sums<L> point;
    inverse_counts counts;
    walk_columns<L>(problem, first,
                    [&](std::size_t k, const column_angle<L>& angle, const carried_angle<L>& approximation) {
                        const column_inputs& column = problem.columns[k];
                        add_column<L>(point, column, test_terms<L>(column, approximation), angle.theta, slow, counts);
                    });
    point.store(sums);
    return counts;
}

// The approximations c', s' of the time points first ... first + width - 1
// at every column, as time_point_lanes forms them: out[k * width + l] for
// lane l. For the tests that measure them against their bound.
template <class L>
inline void approximation_lanes(const time_point_problem& problem, std::size_t first, sine_cosine* out) {
    walk_columns<L>(problem, first, [&](std::size_t k, const column_angle<L>&, const carried_angle<L>& y) {
        double lane_c[L::width];
        double lane_s[L::width];
        L::store(lane_c, y.c);
        L::store(lane_s, y.s);
        for (std::size_t l = 0; l < L::width; ++l) out[k * L::width + l] = {lane_s[l], lane_c[l]};
    });
}

// The kernels of lane type L, each angle the fast path of the sine-cosine
// leaves unsettled finished by the multiword slow path.
template <class L>
struct kernels_of {
    static inverse_counts time_points(const time_point_problem& problem, std::size_t first, complex_value* sums) {
        return time_point_lanes<L>(problem, first, sums, sincos_multiword);
    }
    static void approximations(const time_point_problem& problem, std::size_t first, sine_cosine* out) {
        approximation_lanes<L>(problem, first, out);
    }
    static lane_kernels table(sincos_path path) { return {path, L::width, time_points, approximations}; }
};

}  // namespace
}  // namespace zelvane
