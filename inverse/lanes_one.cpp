// The kernels for any processor: one lane of plain double arithmetic.
#include "inverse/lane_kernels.hpp"
#include "inverse/one_lane.hpp"
#include "inverse/time_point_lanes.hpp"

namespace zelvane {
namespace {}  // namespace

const lane_kernels& one_lane_kernels() {
    static const lane_kernels kernels = kernels_of<one_lane>::table(sincos_path::one_lane);
    return kernels;
}

}  // namespace zelvane
