// The lane type for processors with AVX2 and FMA: vectors of four doubles
// (see fast_path.hpp for what a lane type supplies). Include it only in a
// file compiled with -mavx2 -mfma, and call that file's code only where the
// processor has them.
#pragma once

#include <immintrin.h>

#include <utility>

#include "sincos/fast_path.hpp"
#include "sincos/lane_pair.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

struct avx2_lanes {
    static constexpr std::size_t width = 4;
    static constexpr bool fused = true;
    using real = double __attribute__((vector_size(32)));
    using mask = decltype(real{} < real{});  // four 64-bit integers, -1 or 0
    using index = mask;
    using single = float __attribute__((vector_size(16)));

    static real broadcast(double d) { return real{d, d, d, d}; }
    static real iota() { return real{0.0, 1.0, 2.0, 3.0}; }
    static real load(const double* p) { return reinterpret_cast<real>(_mm256_loadu_pd(p)); }
    static void store(double* p, real a) { _mm256_storeu_pd(p, reinterpret_cast<__m256d>(a)); }
    static real fma(real a, real b, real c) {
        return reinterpret_cast<real>(
            _mm256_fmadd_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b), reinterpret_cast<__m256d>(c)));
    }
    static real abs(real a) { return reinterpret_cast<real>(reinterpret_cast<index>(a) & 0x7fffffffffffffffLL); }
    static real bit_and(real a, real b) {
        return reinterpret_cast<real>(reinterpret_cast<index>(a) & reinterpret_cast<index>(b));
    }
    static index bits(real a) { return reinterpret_cast<index>(a); }
    // Each lane's sine pair and cosine pair are 16 bytes apart in its
    // entry: two loads a lane and a transpose are cheaper than four gathers.
    [[gnu::always_inline]] static node_values<avx2_lanes> nodes(const sincos_tables::node* table, index j) {
        // Byte offsets of the entries, through memory: eight scalar loads
        // cost less than moving each lane out of the vector.
        alignas(64) long long offsets[width];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets), reinterpret_cast<__m256i>(j << 5));
        const char* base = reinterpret_cast<const char*>(table);
        const auto pair = [&](int lane, int offset) {
            return _mm_loadu_pd(reinterpret_cast<const double*>(base + offsets[lane]) + offset);
        };
        const auto rows = [&](int offset) {
            const __m256d even = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(0, offset)), pair(2, offset), 1);
            const __m256d odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(1, offset)), pair(3, offset), 1);
            const real a = reinterpret_cast<real>(even);
            const real b = reinterpret_cast<real>(odd);
            return std::pair{real{__builtin_shufflevector(a, b, 0, 4, 2, 6)},
                             real{__builtin_shufflevector(a, b, 1, 5, 3, 7)}};
        };
        const auto [sin_hi, sin_lo] = rows(0);
        const auto [cos_hi, cos_lo] = rows(2);
        return {sin_hi, sin_lo, cos_hi, cos_lo};
    }
    static unsigned lanes_set(mask m) {
        return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
    }
    static single single_zero() { return single{}; }
    static single to_single(real a) { return reinterpret_cast<single>(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(a))); }
    // -1 in each lane where a == b and c == d, 0 elsewhere.
    static auto equal(single a, single b, single c, single d) { return (a == b) & (c == d); }
    template <class M>
    static bool all_true(M m) {
        return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xF;
    }
    static unsigned same_lanes(single a, single b, single c, single d) {
        return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(equal(a, b, c, d))));
    }
    static bool all_same(single a, single b, single c, single d) { return all_true(equal(a, b, c, d)); }
    static single load_single(const float* p) { return reinterpret_cast<single>(_mm_loadu_ps(p)); }
    static void store_single(float* p, single a) { _mm_storeu_ps(p, reinterpret_cast<__m128>(a)); }
};

// Two vectors side by side keep the arithmetic units busy (lane_pair.hpp).
using avx2_pair = lane_pair<avx2_lanes>;

}  // namespace
}  // namespace zelvane
