// The lane types for x86 vectors of W doubles, written once for both
// widths: four (AVX2 with FMA, avx2_pair) and eight (AVX-512 F and DQ,
// avx512_pair). See fast_path.hpp for what a lane type supplies. The
// arithmetic is GCC's vector extensions; the few instructions the two
// widths spell differently (the fused multiply-add, the sign masks, the
// conversion to floats, the joining of 16-byte halves) are chosen by W, so
// only the width a file uses is ever compiled. Use a width only in a file
// compiled for its instruction set (-mavx2 -mfma, or -mavx512f -mavx512dq),
// and call that file's code only where the processor has it.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <type_traits>
#include <utility>

#include "sincos/fast_path.hpp"
#include "sincos/lane_pair.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

// The vectors of both widths, as GCC's vector extensions spell them, named
// here: GCC drops a vector_size that depends on a template parameter.
using doubles_4 = double __attribute__((vector_size(32)));
using doubles_8 = double __attribute__((vector_size(64)));
using floats_4 = float __attribute__((vector_size(16)));
using floats_8 = float __attribute__((vector_size(32)));

template <std::size_t W>
struct x86_lanes {
    static_assert(W == 4 || W == 8, "AVX2 vectors hold four doubles, AVX-512 vectors eight");

    static constexpr std::size_t width = W;
    static constexpr bool fused = true;
    using real = std::conditional_t<W == 4, doubles_4, doubles_8>;
    using mask = decltype(real{} < real{});  // W 64-bit integers, -1 or 0
    using index = mask;
    using single = std::conditional_t<W == 4, floats_4, floats_8>;
    static constexpr unsigned every_lane = (1U << W) - 1;

    static real broadcast(double d) {
        return [d]<std::size_t... I>(std::index_sequence<I...>) { return real{(static_cast<void>(I), d)...}; }
        (std::make_index_sequence<W>{});
    }
    static real iota() {
        return []<std::size_t... I>(std::index_sequence<I...>) { return real{static_cast<double>(I)...}; }
        (std::make_index_sequence<W>{});
    }
    static real load(const double* p) {
        real a;
        __builtin_memcpy(&a, p, sizeof a);
        return a;
    }
    static void store(double* p, real a) { __builtin_memcpy(p, &a, sizeof a); }
    static real fma(real a, real b, real c) {
        if constexpr (W == 4)
            return reinterpret_cast<real>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b),
                                                          reinterpret_cast<__m256d>(c)));
        else
            return reinterpret_cast<real>(_mm512_fmadd_pd(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(b),
                                                          reinterpret_cast<__m512d>(c)));
    }
    static real abs(real a) { return reinterpret_cast<real>(reinterpret_cast<index>(a) & 0x7fffffffffffffffLL); }
    static real bit_and(real a, real b) {
        return reinterpret_cast<real>(reinterpret_cast<index>(a) & reinterpret_cast<index>(b));
    }
    static index bits(real a) { return reinterpret_cast<index>(a); }

    // Each lane's sine pair and cosine pair are 16 bytes apart in its
    // entry: two loads a lane and a transpose are cheaper than four gathers.
    [[gnu::always_inline]] static node_values<x86_lanes> nodes(const sincos_tables::node* table, index j) {
        // Byte offsets of the entries, through memory: scalar loads cost less
        // than moving each lane out of the vector.
        alignas(64) long long offsets[W];
        const index bytes = j << 5;
        __builtin_memcpy(offsets, &bytes, sizeof offsets);
        const char* base = reinterpret_cast<const char*>(table);
        const auto pair = [&](std::size_t lane, int offset) {
            return _mm_loadu_pd(reinterpret_cast<const double*>(base + offsets[lane]) + offset);
        };
        // The pairs at `offset` in the entries of lanes first, first + 2, ...
        const auto every_other = [&](std::size_t first, int offset) {
            if constexpr (W == 4) {
                return reinterpret_cast<real>(
                    _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(first, offset)), pair(first + 2, offset), 1));
            } else {
                __m512d v = _mm512_zextpd128_pd512(pair(first, offset));
                v = _mm512_insertf64x2(v, pair(first + 2, offset), 1);
                v = _mm512_insertf64x2(v, pair(first + 4, offset), 2);
                return reinterpret_cast<real>(_mm512_insertf64x2(v, pair(first + 6, offset), 3));
            }
        };
        // Lane l takes element l % 2 of its own pair: the even lanes' pairs
        // stand in `even`, the odd lanes' in `odd`.
        const auto rows = [&](int offset) {
            const real even = every_other(0, offset);
            const real odd = every_other(1, offset);
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                return std::pair{real{__builtin_shufflevector(even, odd, (I % 2 == 0 ? I : W + I - 1)...)},
                                 real{__builtin_shufflevector(even, odd, (I % 2 == 0 ? I + 1 : W + I)...)}};
            }
            (std::make_index_sequence<W>{});
        };
        const auto [sin_hi, sin_lo] = rows(0);
        const auto [cos_hi, cos_lo] = rows(2);
        return {sin_hi, sin_lo, cos_hi, cos_lo};
    }

    static unsigned lanes_set(mask m) {
        if constexpr (W == 4)
            return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
        else
            return _mm512_movepi64_mask(reinterpret_cast<__m512i>(m));
    }
    static single single_zero() { return single{}; }
    static single to_single(real a) {
        if constexpr (W == 4)
            return reinterpret_cast<single>(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(a)));
        else  // merged into zeros: GCC 12 takes the plain form's undefined start for an uninitialised value
            return reinterpret_cast<single>(
                _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), 0xFF, reinterpret_cast<__m512d>(a)));
    }
    // -1 in each lane where a == b and c == d, 0 elsewhere.
    static auto equal(single a, single b, single c, single d) { return (a == b) & (c == d); }
    // One bit a lane, set where m is -1.
    template <class M>
    static unsigned lanes_of(M m) {
        if constexpr (W == 4)
            return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
        else
            return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
    }
    template <class M>
    static bool all_true(M m) {
        return lanes_of(m) == every_lane;
    }
    static unsigned same_lanes(single a, single b, single c, single d) { return lanes_of(equal(a, b, c, d)); }
    static bool all_same(single a, single b, single c, single d) { return all_true(equal(a, b, c, d)); }
    static single load_single(const float* p) {
        single a;
        __builtin_memcpy(&a, p, sizeof a);
        return a;
    }
    static void store_single(float* p, single a) { __builtin_memcpy(p, &a, sizeof a); }
};

// Two vectors side by side keep the arithmetic units busy (lane_pair.hpp).
using avx2_pair = lane_pair<x86_lanes<4>>;
using avx512_pair = lane_pair<x86_lanes<8>>;

}  // namespace
}  // namespace zelvane
