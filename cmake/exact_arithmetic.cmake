# Refuses, at configure time, a build whose flags would let the compiler
# change the arithmetic that fixes every written digit (see
# sincos/exact_arithmetic.hpp, which makes the same check when it is
# compiled): a packager who adds -ffast-math, -Ofast or
# -funsafe-math-optimizations to CMAKE_CXX_FLAGS, or builds for the x87 unit,
# learns it here rather than from digits that differ.

string(TOUPPER "${CMAKE_BUILD_TYPE}" zelvane_build_type)
set(zelvane_build_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${zelvane_build_type}}")
set(zelvane_inexact_flag_pattern
    "-ffast-math|-Ofast|-funsafe-math-optimizations|-fassociative-math|-freciprocal-math|-ffinite-math-only|-fno-signed-zeros|-ffp-model=fast|-fapprox-func")
set(zelvane_exact_arithmetic_why
    "zelvane writes digits fixed by exact IEEE arithmetic: each float and double operation rounded to nearest in its own precision, in the order the source gives. These flags let the compiler change that, and the program would write other digits without a word")

# Clang marks some of these flags with no macro that the header could test,
# so they are refused by name.
if(zelvane_build_flags MATCHES "(^|[ \t])(${zelvane_inexact_flag_pattern})([ \t]|$)")
  message(FATAL_ERROR "${zelvane_exact_arithmetic_why}: ${CMAKE_MATCH_2}. Build without it.")
endif()

# The header itself, compiled as the build's sources will be.
set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
try_compile(zelvane_exact_arithmetic
  SOURCE_FROM_CONTENT exact_arithmetic.cpp "#include \"sincos/exact_arithmetic.hpp\"\nint zelvane_exact_arithmetic;\n"
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
  NO_CACHE
  OUTPUT_VARIABLE zelvane_exact_arithmetic_output)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
unset(CMAKE_TRY_COMPILE_CONFIGURATION)
if(NOT zelvane_exact_arithmetic)
  string(REGEX MATCHALL "#error \"[^\n]*" zelvane_errors "${zelvane_exact_arithmetic_output}")
  list(REMOVE_DUPLICATES zelvane_errors)
  list(JOIN zelvane_errors "\n" zelvane_errors)
  message(FATAL_ERROR "${zelvane_exact_arithmetic_why}, or the compiler could not compile sincos/exact_arithmetic.hpp with them (flags: ${zelvane_build_flags}):\n${zelvane_errors}")
endif()
