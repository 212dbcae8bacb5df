// The lane type for processors with AVX-512 (F and DQ): vectors of eight doubles
// (see fast_path.hpp for what a lane type supplies). Include it only in a
// file compiled with -mavx512f -mavx512dq, and call that file's code only where the
// processor has them.
#pragma once

#include <immintrin.h>

#include <utility>

#include "sincos/fast_path.hpp"
#include "sincos/lane_pair.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

struct avx512_lanes {
    static constexpr std::size_t width = 8;
    static constexpr bool fused = true;
    using real = double __attribute__((vector_size(64)));
    using mask = decltype(real{} < real{});  // eight 64-bit integers, -1 or 0
    using index = mask;
    using single = float __attribute__((vector_size(32)));

    static real broadcast(double d) { return real{d, d, d, d, d, d, d, d}; }
    static real iota() { return real{0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}; }
    static real load(const double* p) { return reinterpret_cast<real>(_mm512_loadu_pd(p)); }
    static void store(double* p, real a) { _mm512_storeu_pd(p, reinterpret_cast<__m512d>(a)); }
    static real fma(real a, real b, real c) {
        return reinterpret_cast<real>(
            _mm512_fmadd_pd(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(b), reinterpret_cast<__m512d>(c)));
    }
    static real abs(real a) { return reinterpret_cast<real>(reinterpret_cast<index>(a) & 0x7fffffffffffffffLL); }
    static real bit_and(real a, real b) {
        return reinterpret_cast<real>(reinterpret_cast<index>(a) & reinterpret_cast<index>(b));
    }
    static index bits(real a) { return reinterpret_cast<index>(a); }
    // Each lane's sine pair and cosine pair are 16 bytes apart in its
    // entry: two loads a lane and a transpose are cheaper than four gathers.
    [[gnu::always_inline]] static node_values<avx512_lanes> nodes(const sincos_tables::node* table, index j) {
        // Byte offsets of the entries, through memory: eight scalar loads
        // cost less than moving each lane out of the vector.
        alignas(64) long long offsets[width];
        _mm512_storeu_si512(offsets, reinterpret_cast<__m512i>(j << 5));
        const char* base = reinterpret_cast<const char*>(table);
        const auto pair = [&](int lane, int offset) {
            return _mm_loadu_pd(reinterpret_cast<const double*>(base + offsets[lane]) + offset);
        };
        const auto four = [&](int first, int offset) {
            __m512d v = _mm512_zextpd128_pd512(pair(first, offset));
            v = _mm512_insertf64x2(v, pair(first + 2, offset), 1);
            v = _mm512_insertf64x2(v, pair(first + 4, offset), 2);
            return reinterpret_cast<real>(_mm512_insertf64x2(v, pair(first + 6, offset), 3));
        };
        const auto rows = [&](int offset) {
            const real even = four(0, offset);
            const real odd = four(1, offset);
            return std::pair{real{__builtin_shufflevector(even, odd, 0, 8, 2, 10, 4, 12, 6, 14)},
                             real{__builtin_shufflevector(even, odd, 1, 9, 3, 11, 5, 13, 7, 15)}};
        };
        const auto [sin_hi, sin_lo] = rows(0);
        const auto [cos_hi, cos_lo] = rows(2);
        return {sin_hi, sin_lo, cos_hi, cos_lo};
    }
    static unsigned lanes_set(mask m) {
        return static_cast<unsigned>(_mm512_movepi64_mask(reinterpret_cast<__m512i>(m)));
    }
    static single single_zero() { return single{}; }
    static single to_single(real a) {
        return reinterpret_cast<single>(_mm512_mask_cvtpd_ps(_mm256_setzero_ps(), 0xFF, reinterpret_cast<__m512d>(a)));
    }
    // -1 in each lane where a == b and c == d, 0 elsewhere.
    static auto equal(single a, single b, single c, single d) { return (a == b) & (c == d); }
    template <class M>
    static bool all_true(M m) {
        return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) == 0xFF;
    }
    static unsigned same_lanes(single a, single b, single c, single d) {
        return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(equal(a, b, c, d))));
    }
    static bool all_same(single a, single b, single c, single d) { return all_true(equal(a, b, c, d)); }
    static single load_single(const float* p) { return reinterpret_cast<single>(_mm256_loadu_ps(p)); }
    static void store_single(float* p, single a) { _mm256_storeu_ps(p, reinterpret_cast<__m256>(a)); }
};

// Two vectors side by side keep the arithmetic units busy (lane_pair.hpp).
using avx512_pair = lane_pair<avx512_lanes>;

}  // namespace
}  // namespace zelvane
