// The lane type for processors with AVX2 and FMA: vectors of four doubles
// (lanes_x86.hpp). Include it only in a file compiled with -mavx2 -mfma, and
// call that file's code only where the processor has them.
#pragma once

#include "sincos/lanes_x86.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

template <>
struct x86_instructions<4> {
    using real = double __attribute__((vector_size(32)));
    using mask = decltype(real{} < real{});
    using single = float __attribute__((vector_size(16)));
    using vector = __m256d;
    using halves = __m128;
    static vector fma(vector a, vector b, vector c) { return _mm256_fmadd_pd(a, b, c); }
    static unsigned sign_bits(vector v) { return static_cast<unsigned>(_mm256_movemask_pd(v)); }
    static unsigned sign_bits(halves v) { return static_cast<unsigned>(_mm_movemask_ps(v)); }
    static halves to_single(vector v) { return _mm256_cvtpd_ps(v); }
    static vector join(const __m128d (&pairs)[2]) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(pairs[0]), pairs[1], 1);
    }
};

using avx2_lanes = x86_lanes<4>;
// Two vectors side by side keep the arithmetic units busy (lane_pair.hpp).
using avx2_pair = lane_pair<avx2_lanes>;

}  // namespace
}  // namespace zelvane
