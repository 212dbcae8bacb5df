// The choice among the lane kernels, made from what the processor reports.
#include "inverse/sincos.hpp"

#include <cassert>

#include "inverse/lane_kernels.hpp"

namespace zelvane {

const lane_kernels& kernels_for(sincos_path path) {
    // Without ZELVANE_X86_LANES every path, the wide ones included, falls to the one-lane kernels.
    switch (path) {
#if defined(ZELVANE_X86_LANES)
        case sincos_path::avx512:
            return avx512_kernels();
        case sincos_path::avx2:
            return avx2_kernels();
#endif
        default:
            return one_lane_kernels();
    }
}

std::vector<sincos_path> available_sincos_paths() {
    std::vector<sincos_path> paths;
#if defined(ZELVANE_X86_LANES)
    // The checks include the operating system's support for the wide
    // registers, not just the instructions.
    __builtin_cpu_init();
    // The widest path goes in first, so default_inverse_options, which takes front(), picks
    // AVX-512 where both wide paths are present.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) paths.push_back(sincos_path::avx512);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) paths.push_back(sincos_path::avx2);
#endif
    // One lane is always added last, so the list is never empty and front() is always valid.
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
            break;
    }
    // Any value outside the two wide paths also reads "one lane".
    return "one lane";
}

sine_cosine sincos_rounded(double x) {
    sine_cosine result;
    // A single angle always goes through the one-lane kernel, whatever paths the processor offers.
    one_lane_kernels().sincos(&x, &result, 1);
    return result;
}

std::size_t sincos_rounded(sincos_path path, std::span<const double> x, std::span<sine_cosine> out) {
    // The kernel writes x.size() results into out, so the two sizes must match; the kernel's own
    // count is passed back unchanged.
    assert(x.size() == out.size());
    return kernels_for(path).sincos(x.data(), out.data(), x.size());
}

}  // namespace zelvane
