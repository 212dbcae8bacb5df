// The lane type for processors with AVX-512 (F and DQ): vectors of eight
// doubles (lanes_x86.hpp). Include it only in a file compiled with -mavx512f
// -mavx512dq, and call that file's code only where the processor has them.
#pragma once

#include "sincos/lanes_x86.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

template <>
struct x86_instructions<8> {
    using real = double __attribute__((vector_size(64)));
    using mask = decltype(real{} < real{});
    using single = float __attribute__((vector_size(32)));
    using vector = __m512d;
    using halves = __m256;
    static vector fma(vector a, vector b, vector c) { return _mm512_fmadd_pd(a, b, c); }
    static unsigned sign_bits(vector v) { return _mm512_movepi64_mask(_mm512_castpd_si512(v)); }
    static unsigned sign_bits(halves v) { return static_cast<unsigned>(_mm256_movemask_ps(v)); }
    // Merged into zeros: the plain conversion starts from an undefined
    // vector, which GCC 12 reports as used uninitialised.
    static halves to_single(vector v) { return _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), 0xFF, v); }
    static vector join(const __m128d (&pairs)[4]) {
        vector v = _mm512_zextpd128_pd512(pairs[0]);
        v = _mm512_insertf64x2(v, pairs[1], 1);
        v = _mm512_insertf64x2(v, pairs[2], 2);
        return _mm512_insertf64x2(v, pairs[3], 3);
    }
};

using avx512_lanes = x86_lanes<8>;
// Two vectors side by side keep the arithmetic units busy (lane_pair.hpp).
using avx512_pair = lane_pair<avx512_lanes>;

}  // namespace
}  // namespace zelvane
