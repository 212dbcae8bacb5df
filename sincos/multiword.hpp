// The slow path of the correctly rounded sine and cosine: a fixed-point
// evaluation in 64-bit words, exact in its arithmetic and its error bound,
// so that it gives the same bits on every platform. The fast path hands it
// the angles whose rounding it cannot decide, about one in 500,000.
#pragma once

#include "sincos/sincos.hpp"

namespace zelvane {

// sin x and cos x, each rounded to the nearest double, for every finite x;
// not-a-numbers for an infinity or a not-a-number. About 2 microseconds.
sine_cosine sincos_multiword(double x);

}  // namespace zelvane
