// The kernels for any processor: one lane, plain double arithmetic, and
// exact products by splitting instead of a fused multiply-add.
#include <bit>
#include <cmath>
#include <cstdint>

#include "inverse/lane_kernels.hpp"
#include "inverse/sincos_multiword.hpp"
#include "inverse/time_point_lanes.hpp"

namespace zelvane {
namespace {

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
    static real select(mask m, real a, real b) { return m ? a : b; }
    static node_values<one_lane> nodes(const sincos_tables::node* table, index j) {
        const sincos_tables::node& e = table[j];
        return {e.sin_hi, e.sin_lo, e.cos_hi, e.cos_lo};
    }
    static unsigned lanes_set(mask m) { return m ? 1U : 0U; }
    static single single_zero() { return 0.0F; }
    static single to_single(real a) { return static_cast<float>(a); }
    static void store_single(float* p, single a) { *p = a; }
};

std::size_t sincos_one_lane(const double* x, sine_cosine* out, std::size_t count) {
    return sincos_span<one_lane>(x, out, count, sincos_multiword);
}

std::size_t time_points_one_lane(const time_point_problem& problem, std::size_t first, complex_value* sums) {
    return time_point_lanes<one_lane>(problem, first, sums, sincos_multiword);
}

}  // namespace

const lane_kernels& one_lane_kernels() {
    static const lane_kernels kernels{sincos_path::one_lane, one_lane::width, sincos_one_lane, time_points_one_lane};
    return kernels;
}

}  // namespace zelvane
