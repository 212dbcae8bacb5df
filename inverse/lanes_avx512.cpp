// The inverse's kernels for processors with AVX-512 (F and DQ): vectors of eight
// doubles, two at a time. Compiled with -mavx512f -mavx512dq; called only
// where the processor has both.
#include "inverse/lane_kernels.hpp"
#include "inverse/time_point_lanes.hpp"
#include "sincos/lanes_x86.hpp"

namespace zelvane {

const lane_kernels& avx512_kernels() {
    static const lane_kernels kernels = kernels_of<avx512_pair>::table(sincos_path::avx512);
    return kernels;
}

}  // namespace zelvane
