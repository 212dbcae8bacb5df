// The sine-cosine of many angles on processors with AVX2 and FMA. Compiled
// with -mavx2 -mfma; called only where the processor has both.
#include "sincos/lanes_x86.hpp"
#include "sincos/multiword.hpp"
#include "sincos/span_kernels.hpp"

namespace zelvane {

std::size_t sincos_span_avx2(const double* x, sine_cosine* out, std::size_t count) {
    return sincos_span<avx2_pair>(x, out, count, sincos_multiword);
}

}  // namespace zelvane
