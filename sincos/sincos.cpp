// The choice among the lane kernels, made from what the processor reports.
#include "sincos/sincos.hpp"

#include <cassert>

#include "sincos/span_kernels.hpp"

namespace zelvane {

namespace {

using span_kernel = std::size_t (*)(const double* x, sine_cosine* out, std::size_t count);

// Maps each path to its kernel; without ZELVANE_X86_LANES every path, wide ones included, falls to
// the one-lane kernel, and nothing here checks that the processor can run the chosen path.
span_kernel kernel_for(sincos_path path) {
    switch (path) {
#if defined(ZELVANE_X86_LANES)
        case sincos_path::avx512:
            return sincos_span_avx512;
        case sincos_path::avx2:
            return sincos_span_avx2;
#endif
        default:
            return sincos_span_one_lane;
    }
}

}  // namespace

std::vector<sincos_path> available_sincos_paths() {
    std::vector<sincos_path> paths;
#if defined(ZELVANE_X86_LANES)
    // The checks include the operating system's support for the wide
    // registers, not just the instructions.
    __builtin_cpu_init();
    // AVX-512 needs DQ as well as F because the eight-lane type uses DQ instructions such as the
    // 64-bit mask moves and the 128-bit inserts.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) paths.push_back(sincos_path::avx512);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) paths.push_back(sincos_path::avx2);
#endif
    paths.push_back(sincos_path::one_lane);
    return paths;
}

std::string_view path_name(sincos_path path) {
    switch (path) {
        case sincos_path::avx512:
            return "avx512";
        case sincos_path::avx2:
            return "avx2";
        case sincos_path::one_lane:
            // Breaking out lets one_lane, and any value outside the enum, share the return below.
            break;
    }
    return "one lane";
}

sine_cosine sincos_rounded(double x) {
    sine_cosine result;
    // The count of slow-path angles that the kernel returns is dropped here.
    sincos_span_one_lane(&x, &result, 1);
    return result;
}

std::size_t sincos_rounded(sincos_path path, std::span<const double> x, std::span<sine_cosine> out) {
    assert(x.size() == out.size());
    // The kernel writes x.size() results, so the assert is the only size check, and it is gone in
    // builds with NDEBUG.
    return kernel_for(path)(x.data(), out.data(), x.size());
}

}  // namespace zelvane
