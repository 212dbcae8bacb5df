// Correctly rounded sine and cosine in double precision. Domain: every
// double x (radians). Bound: sin x and cos x are the exact values rounded to
// the nearest double, ties to even, so at most half a unit in the last
// place from them, and every platform and every path below gives the same
// bits.
// sincos_rounded(0x1.921fb54442d18p+1), the double nearest pi, is
// {0x1.1a62633145c07p-53, -1}: the sine is the distance from that double to
// pi, 1.2246e-16, to the last bit.
//
// The fast path works on several angles at once, in SIMD lanes where the
// processor has them (AVX-512 or AVX2 with FMA, chosen at run time, else one
// lane), for about 2^-78 < |x| < 2^20, which holds every angle the inverse
// forms (0 <= theta < 2 · pi · 100,000). Each lane carries its own error bound,
// and a lane whose result that bound does not settle is finished by the
// multiword slow path, which is exact on every platform and serves every
// finite x; below 2^-27 the answers are x and 1 at once. Infinities and
// not-a-numbers give not-a-numbers. fast_path.hpp holds the fast path for
// vector kernels elsewhere that inline it (the inverse's exact path);
// everything else uses this header.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "sincos/exact_arithmetic.hpp"

namespace zelvane {

struct sine_cosine {
    double s = 0.0;
    double c = 0.0;
};

// One angle, on the one-lane path.
sine_cosine sincos_rounded(double x);

// The ways of computing many angles at once; all give the same bits.
enum class sincos_path { one_lane, avx2, avx512 };

// The paths this processor can run, widest first; one_lane is always there.
std::vector<sincos_path> available_sincos_paths();

// "avx512", "avx2" or "one lane".
std::string_view path_name(sincos_path path);

// sin and cos of every x[i] into out[i] (the spans have the same size), on
// `path`, which must be available. Returns how many angles went to the slow
// path.
std::size_t sincos_rounded(sincos_path path, std::span<const double> x, std::span<sine_cosine> out);

}  // namespace zelvane
