// The sine-cosine of many angles on any processor, one lane at a time.
#include "sincos/fast_path.hpp"
#include "sincos/multiword.hpp"
#include "sincos/one_lane.hpp"
#include "sincos/span_kernels.hpp"

namespace zelvane {

std::size_t sincos_span_one_lane(const double* x, sine_cosine* out, std::size_t count) {
    return sincos_span<one_lane>(x, out, count, sincos_multiword);
}

}  // namespace zelvane
