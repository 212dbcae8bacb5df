// MPFR as the independent oracle of the correctly rounded sine and cosine:
// used by the tests and the checking tool only, never by the program.
#pragma once

#include <mpfr.h>

#include "sincos/sincos.hpp"

namespace zelvane::oracle {

// An MPFR number of a given precision, freed with its scope.
class number {
public:
    explicit number(mpfr_prec_t bits) { mpfr_init2(value_, bits); }
    number(const number&) = delete;
    number& operator=(const number&) = delete;
    ~number() { mpfr_clear(value_); }
    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

// sin x and cos x, each rounded once to the precision of `s` and `c`.
void sincos_into(double x, number& s, number& c);

// sin x and cos x rounded to the nearest double by MPFR.
sine_cosine rounded_sincos(double x);

// The double nearest k pi / divisor.
double nearest_multiple_of_pi(unsigned long k, unsigned long divisor);

// |sin x - (hi + lo)| and |cos x - (hi + lo)|, to about 2^-140, for the
// exact sin x and cos x.
struct errors {
    double sine = 0.0;
    double cosine = 0.0;
};
errors errors_of(double x, double sin_hi, double sin_lo, double cos_hi, double cos_lo);

}  // namespace zelvane::oracle
