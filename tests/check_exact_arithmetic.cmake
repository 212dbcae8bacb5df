# A build whose flags would change the arithmetic is refused, with the reason:
# a configure of SOURCE with each such flag in CMAKE_CXX_FLAGS fails, and so
# does compiling sincos/exact_arithmetic.hpp with it (a flag given to one
# file alone, past the configure step). WORK holds the trial builds;
# COMPILER is the build's compiler, X86 whether it targets x86.
set(configured_flags -ffast-math "-O2 -Ofast" -funsafe-math-optimizations -fassociative-math)
set(compiled_flags -ffast-math -Ofast -funsafe-math-optimizations -ffinite-math-only -fno-signed-zeros)
if(X86)
  # x87 arithmetic keeps intermediates in 80-bit registers.
  list(APPEND configured_flags -mfpmath=387)
  list(APPEND compiled_flags -mfpmath=387)
endif()

set(trial 0)
foreach(flags IN LISTS configured_flags)
  math(EXPR trial "${trial} + 1")
  file(REMOVE_RECURSE ${WORK}/${trial})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${trial} -DCMAKE_BUILD_TYPE=Release
                          -DCMAKE_CXX_COMPILER=${COMPILER} "-DCMAKE_CXX_FLAGS=${flags}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "\n" " " output "${output}")
  string(REGEX REPLACE " +" " " output "${output}")
  if(status EQUAL 0 OR NOT output MATCHES "exact IEEE arithmetic")
    message(FATAL_ERROR "a configure with CMAKE_CXX_FLAGS=${flags} was not refused for its arithmetic:\n${output}")
  endif()
endforeach()

foreach(flags IN LISTS compiled_flags)
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} -I${SOURCE} -x c++
                          ${SOURCE}/sincos/exact_arithmetic.hpp
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0 OR NOT output MATCHES "zelvane needs exact IEEE arithmetic")
    message(FATAL_ERROR "sincos/exact_arithmetic.hpp compiled with ${flags} was not refused:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
