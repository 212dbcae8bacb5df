// The control registers that hold a flush-to-zero mode are the processor's
// own: x86's MXCSR (flush to zero, denormals are zero) and AArch64's FPCR
// (FZ). The standard environment covers the rounding mode and exceptions
// everywhere else.
#include "inverse/float_environment.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace zelvane {
namespace {

#if defined(__x86_64__) || defined(_M_X64)
// Round to nearest, every exception masked, no flag set, flush to zero and
// denormals-are-zero off: the register as a process starts.
constexpr unsigned default_mxcsr = 0x1F80;

unsigned long long read_control() { return _mm_getcsr(); }
void write_control(unsigned long long value) { _mm_setcsr(static_cast<unsigned>(value)); }
void set_default_control() { _mm_setcsr(default_mxcsr); }
#elif defined(__aarch64__)
// FPCR: rounding mode (bits 22-23), flush to zero (24), default NaN (25),
// half-precision flush (19), alternate handling (1, 2), trap enables
// (8-12, 15); all zero as a process starts.
unsigned long long read_control() {
    unsigned long long value = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
void write_control(unsigned long long value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value)); }
void set_default_control() { write_control(0); }
#else
unsigned long long read_control() { return 0; }
void write_control(unsigned long long) {}
void set_default_control() {}
#endif

}  // namespace

default_float_environment::default_float_environment() : saved_control_(read_control()) {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
    set_default_control();
}

default_float_environment::~default_float_environment() {
    std::fesetenv(&saved_);
    write_control(saved_control_);
}

}  // namespace zelvane
