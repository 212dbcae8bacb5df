// One lane of plain double arithmetic, for any processor: the lane type of
// the one-lane kernels (lanes_one.cpp), and of tests that look inside the
// fast path. Exact products are formed by splitting, not by a fused
// multiply-add, which such a processor may lack.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "sincos/fast_path.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

struct one_lane {
    static constexpr std::size_t width = 1;
    static constexpr bool fused = false;
    using real = double;
    using mask = bool;
    using index = std::int64_t;
    using single = float;

    static real broadcast(double d) { return d; }
    static real iota() { return 0.0; }
    static real load(const double* p) { return *p; }
    static void store(double* p, real a) { *p = a; }
    static real abs(real a) { return std::fabs(a); }
    static real bit_and(real a, real b) {
        return std::bit_cast<real>(std::bit_cast<index>(a) & std::bit_cast<index>(b));
    }
    static index bits(real a) { return std::bit_cast<index>(a); }
    static node_values<one_lane> nodes(const sincos_tables::node* table, index j) {
        const sincos_tables::node& e = table[j];
        return {e.sin_hi, e.sin_lo, e.cos_hi, e.cos_lo};
    }
    static unsigned lanes_set(mask m) { return m ? 1U : 0U; }
    static single single_zero() { return 0.0F; }
    static single to_single(real a) { return static_cast<float>(a); }
    static unsigned same_lanes(single a, single b, single c, single d) { return a == b && c == d ? 1U : 0U; }
    static bool all_same(single a, single b, single c, single d) { return a == b && c == d; }
    static single load_single(const float* p) { return *p; }
    static void store_single(float* p, single a) { *p = a; }
};

}  // namespace
}  // namespace zelvane
