// The inverse's kernels for processors with AVX2 and FMA: vectors of four doubles,
// two at a time. Compiled with -mavx2 -mfma; called only where the
// processor has both.
#include "inverse/lane_kernels.hpp"
#include "inverse/time_point_lanes.hpp"
#include "sincos/lanes_x86.hpp"

namespace zelvane {

const lane_kernels& avx2_kernels() {
    static const lane_kernels kernels = kernels_of<avx2_pair>::table(sincos_path::avx2);
    return kernels;
}

}  // namespace zelvane
