// The arithmetic that every written digit depends on: each float and double
// operation rounded to nearest in the type's own precision, in the order the
// source writes it, with infinities, not-a-numbers and signed zeros as IEEE
// 754 has them. The sine-cosine's proven bound, the inverse's float-level
// test, the reader's rounding and the renderer's digits all assume it, and
// none of them could tell a build that breaks it: such a build writes other
// digits without a word. So a build whose flags let the compiler reassociate
// sums, replace a division by a reciprocal, assume finite values or unsigned
// zeros (-ffast-math, -Ofast, -funsafe-math-optimizations and their parts),
// or keep intermediates in the x87 unit's wider registers, stops here.
// Every module whose arithmetic reaches a written digit includes this; the
// configure step compiles it with the build's flags and says the same.
#pragma once

#include <cfloat>

#if defined(__FAST_MATH__)
#error \
    "zelvane needs exact IEEE arithmetic: -ffast-math and -Ofast let the compiler change the digits it writes. Build without them."
#endif

#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__ != 0
#error \
    "zelvane needs exact IEEE arithmetic: -ffinite-math-only lets the compiler drop the infinities and not-a-numbers it writes. Build without it."
#endif

// GCC's own word that float and double follow IEEE 754 (ISO/IEC 60559):
// 0 under -funsafe-math-optimizations, -fassociative-math,
// -freciprocal-math, -fno-signed-zeros and the like. Clang defines no
// such word; the configure step refuses those flags by name.
#if defined(__GCC_IEC_559) && __GCC_IEC_559 == 0
#error \
    "zelvane needs exact IEEE arithmetic: -funsafe-math-optimizations, -fassociative-math, -freciprocal-math and -fno-signed-zeros let the compiler change the digits it writes. Build without them."
#endif

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error \
    "zelvane needs exact IEEE arithmetic: this build evaluates float and double in wider registers (FLT_EVAL_METHOD is not 0), as the x87 unit does. On x86, build with -msse2 -mfpmath=sse"
#endif
