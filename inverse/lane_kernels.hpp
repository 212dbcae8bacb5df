// The inverse's kernels, built once for each instruction set: the sums of
// as many time points as a vector has lanes (time_point_lanes.hpp).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "inverse/inverse.hpp"
#include "sincos/sincos.hpp"
#include "spectrum/spectrum.hpp"

namespace zelvane {

// What the sums of one time point need of column k, side by side in memory.
struct column_inputs {
    double ratio;     // q_k = fl(k / n)
    double residual;  // k / n - q_k, to within 2^-53 of itself
    // The float-level test's margin: fl(|re_k| + |im_k|) · 2^-43, or
    // infinite for a column sent to the exact path whatever the test would
    // say.
    double margin;
    double re;  // the value, widened
    double im;
};

struct time_point_problem {
    const column_inputs* columns = nullptr;  // n of them
    std::size_t n = 0;
    double two_pi = 0.0;
};

// The inputs of every column of a spectrum; exact_share is
// inverse_options' (inverse.hpp).
std::vector<column_inputs> column_inputs_of(std::span<const complex_value> spectrum, double exact_share);

// The largest n for which the approximation's bound holds (theta < 2^19.66);
// above it every column takes the exact path.
inline constexpr std::size_t approximated_rows = std::size_t{1} << 17;

// The columns between two restarts of the rotation (its bound counts up to
// restart_interval - 1 steps).
inline constexpr std::size_t restart_interval = 256;

struct lane_kernels {
    sincos_path path;
    // Time points a call handles side by side.
    std::size_t width;
    // The sums of time points first ... first + width - 1 (those from n on
    // are computed and meaningless) into sums[0 ... width - 1].
    inverse_counts (*time_point_sums)(const time_point_problem& problem, std::size_t first, complex_value* sums);
    // The approximations c', s' that those sums test, for every column:
    // out[k * width + l] for time point first + l.
    void (*approximations)(const time_point_problem& problem, std::size_t first, sine_cosine* out);
};

const lane_kernels& one_lane_kernels();
const lane_kernels& avx2_kernels();
const lane_kernels& avx512_kernels();

// The kernels of `path`, which must be one of available_sincos_paths().
const lane_kernels& kernels_for(sincos_path path);

}  // namespace zelvane
