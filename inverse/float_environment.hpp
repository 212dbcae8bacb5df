// The floating-point environment the inverse's arithmetic assumes: rounding
// to nearest, subnormal numbers kept (no flushing to zero on either side of
// an operation), every exception masked. The float-level test's bound and
// the correctly rounded sine-cosine both rest on it, so each thread that
// computes sums sets it for as long as it computes, whatever the caller's
// thread had, and gives the caller's environment back afterwards.
#pragma once

#include <cfenv>

namespace zelvane {

class default_float_environment {
public:
    default_float_environment();
    ~default_float_environment();
    default_float_environment(const default_float_environment&) = delete;
    default_float_environment& operator=(const default_float_environment&) = delete;

private:
    std::fenv_t saved_{};
    unsigned long long saved_control_ = 0;  // the processor's own control register, where it has one
};

}  // namespace zelvane
