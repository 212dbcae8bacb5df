/*
 * Computes reference sine and cosine values with MPFR for a double angle. One path rounds them
 * once to double for exact comparison. Another keeps them at 400 bits to measure how far a
 * two-double result hi + lo lies from the exact value.
 */
#include "tests/reference/mpfr_oracle.hpp"

namespace zelvane::oracle {
namespace {

using real = number;

double distance(mpfr_ptr exact, double hi, double lo) {
    real rest(400);
    mpfr_sub_d(rest.get(), exact, hi, MPFR_RNDN);
    mpfr_sub_d(rest.get(), rest.get(), lo, MPFR_RNDN);
    // Both branches round the magnitude upward: a negative rest is read toward minus infinity and
    // then negated. So the returned error is never below the true one.
    return mpfr_get_d(rest.get(), MPFR_RNDU) < 0 ? -mpfr_get_d(rest.get(), MPFR_RNDD)
                                                 : mpfr_get_d(rest.get(), MPFR_RNDU);
}

}  // namespace

void sincos_into(double x, number& s, number& c) {
    real v(53);
    // A 53-bit number holds any double exactly, so the angle itself is not rounded.
    mpfr_set_d(v.get(), x, MPFR_RNDN);
    mpfr_sin_cos(s.get(), c.get(), v.get(), MPFR_RNDN);
}

sine_cosine rounded_sincos(double x) {
    real s(53);
    real c(53);
    sincos_into(x, s, c);
    return {mpfr_get_d(s.get(), MPFR_RNDN), mpfr_get_d(c.get(), MPFR_RNDN)};
}

double nearest_multiple_of_pi(unsigned long k, unsigned long divisor) {
    // Pi, k times pi and the quotient are each rounded at 256 bits, and only the last step rounds
    // to double.
    real angle(256);
    mpfr_const_pi(angle.get(), MPFR_RNDN);
    mpfr_mul_ui(angle.get(), angle.get(), k, MPFR_RNDN);
    mpfr_div_ui(angle.get(), angle.get(), divisor, MPFR_RNDN);
    return mpfr_get_d(angle.get(), MPFR_RNDN);
}

errors errors_of(double x, double sin_hi, double sin_lo, double cos_hi, double cos_lo) {
    real s(400);
    real c(400);
    sincos_into(x, s, c);
    return {distance(s.get(), sin_hi, sin_lo), distance(c.get(), cos_hi, cos_lo)};
}

}  // namespace zelvane::oracle
