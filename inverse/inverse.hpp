// The inverse transform: the response file read back from disk and summed
// directly into time histories.
//
// Time point i of a response of n rows is
//     sum over k = 0 ... n - 1 of  value_k * e^(+i theta),
//     theta = (i * two_pi) * (k / n),
// without division by n. Each term is formed in double from the float parts
// and rounded to float, and the two sums are rounded to float after every
// addition, k ascending: those roundings fix the written digits, so every
// path here keeps them. Two rows, 1 at 0 Hz and 2 at 0.5 Hz, give 3 + 0i at
// 0 s and -1 + 2.4493e-16i at 2 s: theta is the double nearest pi, whose
// sine is 1.2246e-16.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "driver/console.hpp"
#include "driver/text_file.hpp"
#include "product/output_names.hpp"
#include "sincos/sincos.hpp"
#include "spectrum/spectrum.hpp"

namespace zelvane {

// How the sums are computed; every choice gives the same bits.
struct inverse_options {
    // Threads that share the time points; 0 counts as one.
    unsigned threads = 1;
    // The vectors of time points computed side by side, and the sine-cosine
    // in their lanes; one of available_sincos_paths().
    sincos_path path = sincos_path::one_lane;
    // The share of columns, from 0 to 1, whose terms are formed from the
    // correctly rounded sine-cosine without first trying the approximation:
    // 0 in a run; the tests send every column, or a random share, through
    // that exact path.
    double exact_share = 0.0;
};

// What the inverse did beyond the approximation, for the tests and the
// benchmarks: the terms formed on the exact path (a whole vector of time
// points at a column that needed it; lanes past the last time point
// included), and the angles among them that the sine-cosine's slow path
// finished.
struct inverse_counts {
    std::size_t exact_terms = 0;
    std::size_t slow_calls = 0;

    inverse_counts& operator+=(const inverse_counts& other) {
        exact_terms += other.exact_terms;
        slow_calls += other.slow_calls;
        return *this;
    }
};

// `threads` threads (the caller's choice) on the widest path the processor
// has.
inverse_options default_inverse_options(unsigned threads);

// Receives time point i's sums (real and imaginary part). Calls come in time
// order, i = 0, 1, ..., each as soon as that point and every earlier one are
// done, from whichever computing thread finished them, never two at once.
using time_point_sink = std::function<void(std::size_t i, complex_value sums)>;

// Computes the n time points of an n-row spectrum and hands them to `sink`.
inverse_counts inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options,
                            const time_point_sink& sink);

// The n time points, collected.
std::vector<complex_value> inverse_sums(std::span<const complex_value> spectrum, const inverse_options& options);

// One row of each time history: time point i = 1 at a time step of 0.5 s
// with sums 3 - 2i reads "5.00000e-001 3.0000e+000 -2.0000e+000\r\n" in
// inv_fourier.out and "5.00000e-001 3.0000e+000 \r\n" in real_inv.out.
inline constexpr std::string_view time_history_row_format = "%11.5e %10.4e %10.4e\n";
inline constexpr std::string_view real_history_row_format = "%11.5e %10.4e \n";

// Reads the response file, reports n, and writes the time histories:
// time, real and imaginary part (time_history_row_format) to
// inv_fourier.out, time and real part (real_history_row_format) to
// real_inv.out, both claimed among the run's `outputs`. Times are i / (last frequency
// read). False, with a message, when the response file cannot be opened or
// read to its end, or an output file cannot be claimed or written
// completely.
[[nodiscard]] bool inverse_transform(console& con, const inverse_options& options, output_claims& outputs);

}  // namespace zelvane
