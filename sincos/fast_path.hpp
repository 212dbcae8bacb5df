// The fast path of the correctly rounded sine and cosine, written once for
// any number of lanes. A lane type L supplies:
//   width, real, mask, index   the lanes, L::width doubles, a comparison of
//                              two reals, and L::width 64-bit integers
//   single                     L::width floats, for the inverse's sums
//   broadcast(d), iota()       d in every lane; 0, 1, 2, ... in the lanes
//   load(p), store(p, a)       width doubles from and to memory
//   fused, fma(a, b, c)        a · b + c rounded once, where the processor
//                              has it; used only in the error-free products
//                              and differences below, and replaced by
//                              splitting where it is missing
//   abs(a), bit_and(a, b)      |a|; the bits of a and b, anded
//   bits(a)                    the lanes' bit patterns as integers
//   nodes(table, j)            the table entries of each lane's node j
//   lanes_set(m)               one bit per lane where m holds
//   single_zero(), to_single(a), store_single(p, f)
//                              floats: zeros, each double rounded, stored
//   load_single(p)             width floats from memory
//   same_lanes(a, b, c, d)     one bit per lane where a == b and c == d as
//                              floats (-0 equals +0, a not-a-number nothing)
//   all_same(a, b, c, d)       whether that holds in every lane
//
// Everything here is in an anonymous namespace: the file is compiled once
// for each instruction set, and no function built for one may be shared
// with code built for another.
//
// The method, for 0 <= x = |theta| < 2^20 (the caller puts the sign back).
// Each line of fast_sincos_parts carries its own error term, as a bound;
// the cosine's lines mirror the sine's with S and C exchanged.
//   1. N = the integer nearest x · 256 / pi, and j = N mod 512. With
//      pi / 256 = P1 + P2 + P3 (+ under 2^-166), r = x - N · P1 - N · P2 - N · P3
//      is formed as rh + rl: x - N · P1 exactly (see exact_difference),
//      N · P2 as an exact product, and the rest with error-free sums. The
//      lines' terms add up to 2^-105 · |rh| + 2^-138.4, so that
//          |rh + rl - r| <= 2^-104 · |rh| + 2^-134,    |r| <= 0.00614
//      (pi / 512 and a little for the rounding of N; gappa:
//      tools/sincos_reduction.g).
//   2. sin x = sin(a + r) and cos x = cos(a + r) with a = j · pi / 256, whose
//      sine S and cosine C come from a table as pairs hi + lo (error below
//      2^-106 times the value; exact zeros and ones at multiples of pi / 2):
//          sin x = S + C · r + C · (sin r - r) + S · (cos r - 1)
//          cos x = C - S · r + C · (cos r - 1) - S · (sin r - r).
//      S + C · rh and S · rh^2 / 2 (and their cosine counterparts) are
//      formed exactly, with the rounding errors carried into a low part;
//      sin r - r (magnitude below 2^-24.6) and the rest of cos r - 1 (below
//      2^-33.8) are Taylor polynomials in plain double, cut after r^7 and
//      r^8.
//   3. Error bound (absolute), with T = S for the sine and T = C for the
//      cosine: the lines' terms, grouped by what they scale with.
//        with |rh|^3, in units of 2^-53 · |rh|^3:
//          sin_tail, 4.3 roundings of rh^3 / 6 (tools/sincos_tail.g)         0.717
//          its product with C, rounded                                       0.167
//          cl · (sin r - r), left out                                        0.167
//          the last addition, its part in rh^3                               0.167
//          r^9 / 9!, and r for rh in the series' higher terms                0.002
//          T · (cos r - 1 + zh / 2): cos_tail's own terms, rh for r
//            in r^4 / 24, the product and sums after it (0.6 · rh^4 · |T|)   0.004
//                                                                in all      1.223
//        with |rh|, in units of 2^-106 · |rh|:
//          the reduction (step 1)                                                4
//          r_lo, C · r_lo, cl · rh, cl · rl left out, C's table error            5
//          the sums of s_small and the last addition                            26
//          cos_tail's part in rh^2, 2^-104 · rh^2 · |T| <= 2^-111 · |rh|      0.1
//                                                  in all (2^-100.87)         35.1
//        with |T|, in units of 2^-106 · |T|:
//          T's table error                                                       1
//          the sums of s_small and the last addition                            17
//                                                  in all (2^-101.83)           18
//        constant: the reduction's 2^-134, times at most 1 + |rh|
//      Together
//          err <= 1.23 · 2^-53 · |rh|^3 + 2^-100.8 · |rh| + 2^-101.8 · |T| + 1.01 · 2^-134,
//      and since |T| <= 1.0001 · (|yh| + |rh|) for the result yh + yl
//      (yh + yl is T + (the other entry) · r to within T · rh^2 / 2 and err),
//          err <= 1.23 · 2^-53 · |rh|^3 + 2^-101.8 · |yh| + 2^-100.2 · |rh| + 1.01 · 2^-134.
//      The bound used is at least twice each coefficient, which also covers
//      the roundings in computing it:
//          b = 1.375 · 2^-52 · |rh|^3 + 2^-81 · |rh| + 2^-132,  plus 2^-81 · |yh|.
//      gappa proves |yh + yl - exact| <= b + 2^-81 · |yh|, with b rounded as
//      below, through every line of steps 2 and 3 (tools/sincos_sine.g,
//      sincos_cosine.g, and sincos_zero_node.g where T = 0); the same proofs
//      hold with 1.125 · 2^-53 in place of b's 2.75 · 2^-53, and give
//      |yh + yl - exact| < 2^-74.5 for every r. They hold for the lanes
//      with a fused multiply-add and without alike: both compute the
//      error-free products and sums exactly.
//      Where T = 0 (x near a multiple of pi for the sine) the result is
//      about r and its bound shrinks with r, so those angles stay on the
//      fast path. For x = 0 (and below about 2^-78) the constant term is
//      too large, and the slow path, which answers tiny angles at once,
//      takes over.
//   4. Rounding test. yh + yl is normalised, |yl| <= g, where g is half the
//      gap from yh to its nearer neighbour (half an ulp, or a quarter when
//      yh is a power of two and the value lies below it). When
//          |yl| + b + 2^-81 · |yh| < g,
//      every value within the bound of yh + yl rounds to yh, the exact one
//      among them. As |yh| < 2^54 · g, the test |yl| + b < g · (1 - 2^-27)
//      implies it: g · (1 - 2^-27) is a double and rounding is monotone, so
//      a rounded sum below it means the exact sum is too. A lane that
//      fails is finished by the slow path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sincos/sincos.hpp"
#include "sincos/tables.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see above

template <class L>
struct pair_of {
    typename L::real hi;
    typename L::real lo;
};

// a + b = hi + lo exactly.
template <class L>
inline pair_of<L> two_sum(typename L::real a, typename L::real b) {
    const typename L::real hi = a + b;
    const typename L::real b_part = hi - a;
    const typename L::real lo = (a - (hi - b_part)) + (b - b_part);
    return {hi, lo};
}

// a - b = hi + lo exactly.
template <class L>
inline pair_of<L> two_difference(typename L::real a, typename L::real b) {
    const typename L::real hi = a - b;
    const typename L::real b_part = a - hi;
    const typename L::real lo = (a - (hi + b_part)) + (b_part - b);
    return {hi, lo};
}

// a + b = hi + lo exactly, for |a| >= |b| or a = 0.
template <class L>
inline pair_of<L> fast_two_sum(typename L::real a, typename L::real b) {
    const typename L::real hi = a + b;
    return {hi, b - (hi - a)};
}

// a - b = hi + lo exactly, for |a| >= |b| or a = 0.
template <class L>
inline pair_of<L> fast_two_difference(typename L::real a, typename L::real b) {
    const typename L::real hi = a - b;
    return {hi, (a - hi) - b};
}

// a * b = hi + lo exactly, for products far from overflow and underflow.
template <class L>
inline pair_of<L> two_product(typename L::real a, typename L::real b) {
    using real = typename L::real;
    const real hi = a * b;
    if constexpr (L::fused) {
        return {hi, L::fma(a, b, -hi)};
    } else {
        // Veltkamp's split of each factor into two halves of 26 bits, whose
        // four products are exact.
        const real split = L::broadcast(134217729.0);  // 2^27 + 1
        const real a_big = a * split;
        const real a_hi = a_big - (a_big - a);
        const real a_lo = a - a_hi;
        const real b_big = b * split;
        const real b_hi = b_big - (b_big - b);
        const real b_lo = b - b_hi;
        return {hi, ((a_hi * b_hi - hi) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
    }
}

// The table entries of each lane's node.
template <class L>
struct node_values {
    typename L::real sin_hi;
    typename L::real sin_lo;
    typename L::real cos_hi;
    typename L::real cos_lo;
};

// x - n · P1, exactly, for the integer n nearest x / P1 (P1 = pi / 256 to
// 53 bits): both are multiples of 2^-60 and less than 2^-7 apart (or
// n = 0), so the difference has at most 53 significant bits and one
// rounding leaves it exact. Without a fused operation, n · P1 is split
// exactly into hi + lo, and x - hi and then - lo are each exact for the
// same reason (gappa: tools/sincos_reduction.g).
template <class L>
inline typename L::real exact_difference(typename L::real x, typename L::real n, typename L::real p1) {
    if constexpr (L::fused) {
        return L::fma(-n, p1, x);
    } else {
        const pair_of<L> product = two_product<L>(n, p1);
        return (x - product.hi) - product.lo;
    }
}

template <class L>
struct fast_result {
    typename L::real s;
    typename L::real c;
    typename L::mask settled;  // both roundings decided
};

// The two results as normalised pairs hi + lo, and the bound b of step 3
// (without its 2^-81 · |yh| term), for x >= 0.
template <class L>
struct fast_parts {
    pair_of<L> sine;
    pair_of<L> cosine;
    typename L::real bound;
};

template <class L>
[[gnu::always_inline]] inline fast_parts<L> fast_sincos_parts(typename L::real x) {
    using real = typename L::real;
    namespace t = sincos_tables;
    const auto constant = [](double d) { return L::broadcast(d); };
    // Step 1: N, j and r = x - N · pi / 256. Each line's own error follows
    // it; n < 2^26.4.
    const real shifter = constant(0x1.8p52);
    // n: the integer nearest fl(x · 256 / pi), within 1/2 + 2^-26 of x · 256 / pi
    const real shifted = x * constant(t::nodes_per_radian) + shifter;
    const real n = shifted - shifter;  // exact
    const typename L::index node = L::bits(shifted) & 511;
    const real x_less = exact_difference<L>(x, n, constant(t::step_1));  // exact
    const pair_of<L> q = two_product<L>(n, constant(t::step_2));         // exact; |q.lo| <= 2^-87.5
    const pair_of<L> r0 = two_difference<L>(x_less, q.hi);               // exact; |r0.lo| <= 2^-53 · |r0.hi|
    // err <= 2^-106 · |rh| + 2^-140.5 (r0.lo - q.lo), 2^-142.6 (n · P3),
    // 2^-106 · |rh| + 2^-140.5 (the difference); the sum exact; and
    // n · (pi / 256 - P1 - P2 - P3) <= 2^-139.6 left out
    const pair_of<L> r = fast_two_sum<L>(r0.hi, (r0.lo - q.lo) - n * constant(t::step_3));

    // Step 2: the polynomials in rh^2 = zh + zl. The terms are those of
    // the sine; T is the function's own table entry (S for the sine).
    const pair_of<L> z = two_product<L>(r.hi, r.hi);  // exact; |zl| <= 2^-53 · zh
    // err <= 1.25 · 2^-53 relative: -1/6 rounded (2^-54) and the sum (3/4 of
    // 2^-53 near 1/6); the inner steps add below 2^-70 relative
    const real sin_poly = constant(-1.0 / 6) + z.hi * (constant(1.0 / 120) + z.hi * constant(-1.0 / 5040));
    // sin r - r = -rh^3 / 6 + ... - rh^2 · rl / 2 + ...: the first part here,
    // the second carried by rl · (1 + cos_hi) = rl · (1 - zh / 2) in place of rl.
    // err <= 4.3 · 2^-53 · |rh|^3 / 6 with sin_poly's error and zh for rh^2
    // (tools/sincos_tail.g)
    const real sin_tail = (r.hi * z.hi) * sin_poly;
    // cos r - 1 = -zh / 2 + cos_tail.
    const real cos_hi = z.hi * constant(-0.5);  // exact
    // err <= 2^-106 · |rh| (the sum) + 2^-121 · |rh| (the product); rl · zl / 2 left out
    const real r_lo = r.lo + r.lo * cos_hi;
    // err <= 4.25 · 2^-53 · rh^4 / 24 (zh · zh, 1/24 rounded, the Horner
    // sum, the product, the last sum) + 2^-104 · rh^2 (rh · rl, the
    // difference, the last sum); |cos_tail| <= 1.001 · rh^4 / 24 + 2^-52.4 · rh^2
    // < 2^-33.8. Against cos r - 1 + zh / 2, rh for r in r^4 / 24 adds
    // 0.25 · 2^-53 · rh^4, and the series' r^10 / 10! far less.
    const real cos_tail =
        (z.lo * constant(-0.5) - r.hi * r.lo) +
        (z.hi * z.hi) * (constant(1.0 / 24) + z.hi * (constant(-1.0 / 720) + z.hi * constant(1.0 / 40320)));

    // Each entry within 2^-106 of its value, with |lo| <= 2^-53 · |hi|.
    const node_values<L> table = L::nodes(t::nodes, node);
    const real sh = table.sin_hi;
    const real sl = table.sin_lo;
    const real ch = table.cos_hi;
    const real cl = table.cos_lo;

    // sin x = S + C · rh + [rounding errors, C · rl + Cl · rh, S · (cos r - 1), C · (sin r - r)].
    const pair_of<L> s_lead = two_product<L>(ch, r.hi);       // exact
    const pair_of<L> s_half = two_product<L>(sh, cos_hi);     // exact
    const pair_of<L> s1 = fast_two_sum<L>(sh, s_lead.hi);     // exact: sh = 0 or |sh| > 0.0122 > |rh|
    const pair_of<L> s2 = fast_two_sum<L>(s1.hi, s_half.hi);  // exact
    // Eight sums and four products, each rounded to within 2^-53 of its
    // result. The partial sums stay below 2^-53 · (3 · |T| + 5 · |rh|)
    // until sh · cos_tail joins, so the sums' roundings add up to
    // err <= 14 · 2^-106 · |T| + 21 · 2^-106 · |rh| + 2^-53 · |T| · rh^4 / 24,
    // and the products' to 2^-106 · |rh| (ch · r_lo), 2^-106 · |rh| (cl · rh),
    // 2^-121 · |T| (sl · cos_hi) and 2^-53 · |T| · rh^4 / 24 (sh · cos_tail).
    // Left out: cl · rl (2^-106 · |rh|) and sl · cos_tail
    // (2^-53 · |T| · rh^4 / 24).
    const real s_small =
        ((((sl + s1.lo) + s2.lo) + (s_lead.lo + s_half.lo)) + ((ch * r_lo + cl * r.hi) + sl * cos_hi)) + sh * cos_tail;
    // err <= 2^-53 · |rh|^3 / 6 for ch · sin_tail; for the sum, the same
    // plus 2^-53 · |s_small| <= 3 · 2^-106 · |T| + 5 · 2^-106 · |rh|
    // + 2^-53 · |T| · rh^4 / 24; and cl · sin_tail left out
    // (2^-53 · |rh|^3 / 6). The pair itself is exact.
    const pair_of<L> sine = fast_two_sum<L>(s2.hi, s_small + ch * sin_tail);

    // cos x = C - S · rh + [rounding errors, -S · rl - Sl · rh, C · (cos r - 1), -S · (sin r - r)],
    // line by line as the sine with S and C exchanged.
    const pair_of<L> c_lead = two_product<L>(sh, r.hi);           // exact
    const pair_of<L> c_half = two_product<L>(ch, cos_hi);         // exact
    const pair_of<L> c1 = fast_two_difference<L>(ch, c_lead.hi);  // exact: ch = 0 or |ch| > 0.0122 > |rh|
    const pair_of<L> c2 = fast_two_sum<L>(c1.hi, c_half.hi);      // exact
    // err as for s_small
    const real c_small =
        ((((cl + c1.lo) + c2.lo) + (c_half.lo - c_lead.lo)) + ((cl * cos_hi - sh * r_lo) - sl * r.hi)) + ch * cos_tail;
    // err as for the sine's last line
    const pair_of<L> cosine = fast_two_sum<L>(c2.hi, c_small - sh * sin_tail);

    // Step 3: the bound, without its |yh| term; its four roundings take at
    // most 2^-51 of it, and it stays above twice the sum of step 3.
    const real abs_r = L::abs(r.hi);
    return {sine, cosine, (constant(0x1.6p-52) * (abs_r * z.hi) + constant(0x1p-81) * abs_r) + constant(0x1p-132)};
}

// sin |theta| and cos theta in each lane; lanes outside the fast domain, or
// whose rounding the bound does not settle, come back unsettled.
template <class L>
[[gnu::always_inline]] inline fast_result<L> fast_sincos(typename L::real theta) {
    using real = typename L::real;
    const auto constant = [](double d) { return L::broadcast(d); };
    const real x = L::abs(theta);
    const fast_parts<L> y = fast_sincos_parts<L>(x);

    // Step 4: |yl| + b < g · (1 - 2^-27), g half the gap from yh to its
    // nearer neighbour: the power of two at or below |yh| · (1 - 2^-53) (the
    // lower one when |yh| is a power of two itself) times 2^-53. As
    // |yh| < 2^54 · g, the factor makes room for the bound's |yh| term.
    constexpr double exponent_bits = __builtin_inf();  // the exponent's bits set, sign and fraction clear
    const auto settles = [&](const pair_of<L>& part) {
        const real gap = L::bit_and(part.hi * constant(1.0 - 0x1p-53), constant(exponent_bits));
        return L::abs(part.lo) + y.bound < gap * constant(0x1p-53 * (1.0 - 0x1p-27));
    };
    return {y.sine.hi, y.cosine.hi, (x < constant(0x1p20)) && settles(y.sine) && settles(y.cosine)};
}

// The sine and cosine of an angle the fast path left unsettled: below 2^-27
// they are x and 1 (see sincos_multiword.cpp), which covers x = 0, where the
// bound's constant term is always too large; every other angle takes the
// slow path, and `slow_calls` counts it.
template <class Slow>
inline sine_cosine finish_lane(double x, Slow slow, std::size_t& slow_calls) {
    if (x > -0x1p-27 && x < 0x1p-27) return {x, 1.0};
    ++slow_calls;
    return slow(x);
}

// sin and cos of count angles into out, L::width at a time, with unsettled
// lanes finished by `slow`; returns how many were.
template <class L, class Slow>
inline std::size_t sincos_span(const double* x, sine_cosine* out, std::size_t count, Slow slow) {
    std::size_t slow_calls = 0;
    double lane_x[L::width];
    double lane_s[L::width];
    double lane_c[L::width];
    for (std::size_t first = 0; first < count; first += L::width) {
        const std::size_t lanes = count - first < L::width ? count - first : L::width;
        for (std::size_t l = 0; l < L::width; ++l) lane_x[l] = l < lanes ? x[first + l] : 1.0;
        const fast_result<L> y = fast_sincos<L>(L::load(lane_x));
        L::store(lane_s, y.s);
        L::store(lane_c, y.c);
        const unsigned settled = L::lanes_set(y.settled);
        for (std::size_t l = 0; l < lanes; ++l) {
            if ((settled >> l & 1U) != 0) {
                // sin(-x) = -sin x.
                out[first + l] = {lane_x[l] < 0.0 ? -lane_s[l] : lane_s[l], lane_c[l]};
            } else {
                out[first + l] = finish_lane(lane_x[l], slow, slow_calls);
            }
        }
    }
    return slow_calls;
}

}  // namespace
}  // namespace zelvane
