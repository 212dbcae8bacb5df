// The inverse's kernels for any processor: one lane of plain double
// arithmetic.
#include "inverse/lane_kernels.hpp"
#include "inverse/time_point_lanes.hpp"
#include "sincos/one_lane.hpp"

namespace zelvane {

const lane_kernels& one_lane_kernels() {
    static const lane_kernels kernels = kernels_of<one_lane>::table(sincos_path::one_lane);
    return kernels;
}

}  // namespace zelvane
