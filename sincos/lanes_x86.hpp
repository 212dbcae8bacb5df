// The lane type for x86 vectors of W doubles, written once for every width:
// four (AVX2 with FMA) and eight (AVX-512 F and DQ). See fast_path.hpp for
// what a lane type supplies. The arithmetic is GCC's vector extensions; the
// few instructions a width spells differently (the fused multiply-add, the
// sign masks, the conversion to floats and the joining of 16-byte halves)
// come from x86_instructions<W>, which lanes_avx2.hpp and lanes_avx512.hpp
// define. Include those, not this, only in a file compiled for their
// instruction set, and call its code only where the processor has it.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <utility>

#include "sincos/fast_path.hpp"
#include "sincos/lane_pair.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

// For W doubles a vector: the vector types, as GCC's vector extensions
// (`real`, `mask`, `single`) and as the instructions take them (`vector`,
// `halves`: W doubles, W floats), and
//   fma(a, b, c)          a * b + c rounded once
//   sign_bits(v)          one bit a lane, set where its sign bit is
//   to_single(v)          each double rounded to a float
//   join(pairs)           W / 2 pairs of doubles, side by side
template <std::size_t W>
struct x86_instructions;

template <std::size_t W>
struct x86_lanes {
    using instructions = x86_instructions<W>;
    using native = typename instructions::vector;
    using native_single = typename instructions::halves;

    static constexpr std::size_t width = W;
    static constexpr bool fused = true;
    using real = typename instructions::real;
    using mask = typename instructions::mask;  // W 64-bit integers, -1 or 0
    using index = mask;
    using single = typename instructions::single;
    static constexpr unsigned every_lane = (1U << W) - 1;

    static real broadcast(double d) {
        return [d]<std::size_t... I>(std::index_sequence<I...>) {
            return real{(static_cast<void>(I), d)...};
        }(std::make_index_sequence<W>{});
    }
    static real iota() {
        return []<std::size_t... I>(std::index_sequence<I...>) {
            return real{static_cast<double>(I)...};
        }(std::make_index_sequence<W>{});
    }
    static real load(const double* p) {
        real a;
        __builtin_memcpy(&a, p, sizeof a);
        return a;
    }
    static void store(double* p, real a) { __builtin_memcpy(p, &a, sizeof a); }
    static real fma(real a, real b, real c) {
        return reinterpret_cast<real>(instructions::fma(reinterpret_cast<native>(a), reinterpret_cast<native>(b),
                                                        reinterpret_cast<native>(c)));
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
        // The pairs at `offset` in the entries of lanes first, first + 2, ...
        const auto every_other = [&](std::size_t first, int offset) {
            __m128d pairs[W / 2];
            for (std::size_t k = 0; k < W / 2; ++k)
                pairs[k] = _mm_loadu_pd(reinterpret_cast<const double*>(base + offsets[first + 2 * k]) + offset);
            return reinterpret_cast<real>(instructions::join(pairs));
        };
        // Lane l of the result is element l of the pair of lane l: even
        // lanes take the first element of `even`'s pairs, odd lanes the
        // second element of `odd`'s, and so on.
        const auto rows = [&](int offset) {
            const real even = every_other(0, offset);
            const real odd = every_other(1, offset);
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                return std::pair{real{__builtin_shufflevector(even, odd, (I % 2 == 0 ? I : W + I - 1)...)},
                                 real{__builtin_shufflevector(even, odd, (I % 2 == 0 ? I + 1 : W + I)...)}};
            }(std::make_index_sequence<W>{});
        };
        const auto [sin_hi, sin_lo] = rows(0);
        const auto [cos_hi, cos_lo] = rows(2);
        return {sin_hi, sin_lo, cos_hi, cos_lo};
    }

    static unsigned lanes_set(mask m) { return instructions::sign_bits(reinterpret_cast<native>(m)); }
    static single single_zero() { return single{}; }
    static single to_single(real a) {
        return reinterpret_cast<single>(instructions::to_single(reinterpret_cast<native>(a)));
    }
    // -1 in each lane where a == b and c == d, 0 elsewhere.
    static auto equal(single a, single b, single c, single d) { return (a == b) & (c == d); }
    static unsigned same_lanes(single a, single b, single c, single d) {
        return instructions::sign_bits(reinterpret_cast<native_single>(equal(a, b, c, d)));
    }
    template <class M>
    static bool all_true(M m) {
        return instructions::sign_bits(reinterpret_cast<native_single>(m)) == every_lane;
    }
    static bool all_same(single a, single b, single c, single d) { return all_true(equal(a, b, c, d)); }
    static single load_single(const float* p) {
        single a;
        __builtin_memcpy(&a, p, sizeof a);
        return a;
    }
    static void store_single(float* p, single a) { __builtin_memcpy(p, &a, sizeof a); }
};

}  // namespace
}  // namespace zelvane
