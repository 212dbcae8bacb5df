// The sine-cosine of many angles, built once for each instruction set;
// sincos.cpp chooses among them at run time from what the processor reports.
#pragma once

#include <cstddef>

#include "sincos/sincos.hpp"

namespace zelvane {

// sin and cos of x[0 ... count - 1] into out[0 ... count - 1]; each returns
// how many angles went to the slow path.
std::size_t sincos_span_one_lane(const double* x, sine_cosine* out, std::size_t count);
std::size_t sincos_span_avx2(const double* x, sine_cosine* out, std::size_t count);
std::size_t sincos_span_avx512(const double* x, sine_cosine* out, std::size_t count);

}  // namespace zelvane
