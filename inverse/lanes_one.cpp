// The kernels for any processor: one lane of plain double arithmetic.
#include "inverse/lane_kernels.hpp"
#include "inverse/one_lane.hpp"
#include "inverse/sincos_multiword.hpp"
#include "inverse/time_point_lanes.hpp"

namespace zelvane {
namespace {

std::size_t sincos_one_lane(const double* x, sine_cosine* out, std::size_t count) {
    return sincos_span<one_lane>(x, out, count, sincos_multiword);
}

std::size_t time_points_one_lane(const time_point_problem& problem, std::size_t first, complex_value* sums) {
    return time_point_lanes<one_lane>(problem, first, sums, sincos_multiword);
}

std::size_t chains_one_lane(const time_point_problem& problem, std::size_t first_odd, complex_value* sums) {
    return chain_lanes<one_lane>(problem, first_odd, sums, sincos_multiword);
}

}  // namespace

const lane_kernels& one_lane_kernels() {
    static const lane_kernels kernels{sincos_path::one_lane, one_lane::width, sincos_one_lane, time_points_one_lane,
                                      chains_one_lane};
    return kernels;
}

}  // namespace zelvane
