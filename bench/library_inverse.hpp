// The inverse as the program computed it with the platform library's sine
// and cosine, kept for the benchmarks to time beside the program's own.
#pragma once

#include <span>
#include <vector>

#include "spectrum/spectrum.hpp"

namespace zelvane::bench {

// `threads` threads, and the time point 2i taking the sine and cosine of its
// lower columns from the time point i.
std::vector<complex_value> library_inverse_sums(std::span<const complex_value> spectrum, unsigned threads);

}  // namespace zelvane::bench
