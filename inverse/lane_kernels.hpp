// The inverse's kernels, built once for each instruction set: the sums of
// as many time points as a vector has lanes.
#pragma once

#include <cstddef>

#include "sincos/sincos.hpp"
#include "spectrum/spectrum.hpp"

namespace zelvane {

// What the sums of one time point need.
struct time_point_problem {
    const complex_value* spectrum = nullptr;  // n rows
    const double* column_ratio = nullptr;     // k / n for k = 0 ... n - 1
    std::size_t n = 0;
    double two_pi = 0.0;
};

// The points o, 2o, 4o, ... below n: the length of the chain of the odd
// time point o.
inline std::size_t chain_levels(std::size_t odd, std::size_t n) {
    std::size_t levels = 0;
    for (std::size_t point = odd; point < n; point *= 2) ++levels;
    return levels;
}

// The longest chain a kernel computes: enough for any n below 2^40.
inline constexpr std::size_t max_chain_levels = 40;

struct lane_kernels {
    sincos_path path;
    // Time points (or angles) a call handles side by side.
    std::size_t width;
    // The sums of time points first ... first + width - 1 (those from n on
    // are computed and meaningless) into sums[0 ... width - 1]; returns how
    // many angles went to the slow path.
    std::size_t (*time_point_sums)(const time_point_problem& problem, std::size_t first, complex_value* sums);
    // The chains of the odd time points first_odd, first_odd + 2, ...
    // (width of them): sums[m * width + l] is the point
    // 2^m (first_odd + 2 l), for m below chain_levels(first_odd, n) (and
    // meaningless where that point is n or more); returns how many angles
    // went to the slow path.
    std::size_t (*chain_sums)(const time_point_problem& problem, std::size_t first_odd, complex_value* sums);
};

const lane_kernels& one_lane_kernels();
const lane_kernels& avx2_kernels();
const lane_kernels& avx512_kernels();

// The kernels of `path`, which must be one of available_sincos_paths().
const lane_kernels& kernels_for(sincos_path path);

}  // namespace zelvane
