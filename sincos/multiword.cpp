// The multiword slow path. With u = 2^(-64 W) the unit of W fraction words:
//
//   1. x = m · 2^e (m a 53-bit integer). F = frac(x / (2 · pi)) is m times
//      the bits of 1 / (2 · pi) from bit e + 1 on, taken to W + 1 words and
//      truncated: F is short of the true value by less than
//      m · 2^(-64 · (W + 1)) + u < 1.001 · u (modulo 1, which is the same
//      angle).
//   2. x is the angle (pi / 2) · (Q + g), Q the quadrant (the two top bits
//      of F) and g = frac(4 · F), known to 4.004 · u. With h = min(g, 1 - g),
//      the angle within the quadrant is y = (pi / 2) · h, 0 <= y <= pi / 4,
//      formed as h + h · (pi / 2 - 1) with pi / 2 - 1 truncated to W words
//      and the product truncated once: y is known to
//      (pi / 2) · 4.004 · u + u / 2 + u < 8 · u.
//   3. Taylor terms t_1 = y, t_(j+1) = t_j · y / (j + 1), each product and
//      quotient truncated. If t_j is off by e_j then t_(j+1) is off by at
//      most (e_j + t_j · 8 · u + u) / (j + 1) + u, so every e_j stays below
//      18 · u: 8 · u for t_1, and (18 + 8 + 1) · u / 2 + u = 14.5 · u after
//      it. The terms stop once one is zero; the alternating tail left out
//      is below that term's error, 18 · u. Sums of fixed-point numbers are
//      exact, so sin y and cos y are each off by less than 18 · u times
//      (their number of terms + 1).
//   4. The two ends of value +- bound are rounded to nearest, exactly, from
//      their bits. When both give the same double, so does every value in
//      between, the true one among them: that double is the answer.
//      Otherwise the evaluation starts again with more words.
// sin and cos of a nonzero double are transcendental, never halfway between
// two doubles, so more words always settle it. The hardest cases known for
// doubles need about 2^-120 relative accuracy, and no double lies closer
// than about 2^-62 to a multiple of pi / 2, so three words (192 bits)
// settle nearly every angle and four any known one; twelve are allowed.
#include "sincos/multiword.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sincos/exact_arithmetic.hpp"
#include "sincos/tables.hpp"

namespace zelvane {
namespace {

using word = std::uint64_t;
// 128-bit products and quotients of words, which GCC and clang provide.
__extension__ typedef unsigned __int128 wide;  // NOLINT(modernize-use-using): __extension__ needs a typedef

constexpr int first_words = 3;
constexpr int max_words = 12;

// An unsigned fraction of `words` words, least significant first:
// value = sum of w[i] · 2^(64 · (i - words)).
struct fraction {
    std::array<word, max_words + 1> w{};
    int words = 0;
};

bool is_zero(const fraction& f) {
    for (int i = 0; i < f.words; ++i)
        if (f.w[i] != 0) return false;
    return true;
}

// 64 bits of 1 / (2 · pi) starting at fraction bit `first` (bit 1 weighs
// 1/2); bits at positions below 1 are the zeros of a number below 1.
word inverse_two_pi_bits(long first) {
    const long zero_based = first - 1;
    if (zero_based <= -64) return 0;
    if (zero_based < 0) return inverse_two_pi_bits(1) >> (-zero_based);
    const auto index = static_cast<std::size_t>(zero_based / 64);
    const auto shift = static_cast<unsigned>(zero_based % 64);
    const word high = sincos_tables::inverse_two_pi[index];
    if (shift == 0) return high;
    return (high << shift) | (sincos_tables::inverse_two_pi[index + 1] >> (64 - shift));
}

// frac(m · 2^e / (2 · pi)) to `words` words, truncated.
fraction turns(word m, long e, int words) {
    // The bits of frac(2^e / (2 · pi)) to words + 1 words, least significant
    // first, then times m with the integer part dropped.
    std::array<word, max_words + 2> window{};
    const int length = words + 1;
    for (int i = 0; i < length; ++i) window[length - 1 - i] = inverse_two_pi_bits(e + 1 + 64L * i);
    word carry = 0;
    for (int i = 0; i < length; ++i) {
        const wide p = static_cast<wide>(window[i]) * m + carry;
        window[i] = static_cast<word>(p);
        carry = static_cast<word>(p >> 64);
    }
    fraction f;
    f.words = words;
    for (int i = 0; i < words; ++i) f.w[i] = window[i + 1];
    return f;
}

// The top W words of a · b.
fraction multiply(const fraction& a, const fraction& b) {
    const int n = a.words;
    std::array<word, 2 * max_words + 2> product{};
    for (int i = 0; i < n; ++i) {
        word carry = 0;
        for (int j = 0; j < n; ++j) {
            const wide p = static_cast<wide>(a.w[i]) * b.w[j] + product[i + j] + carry;
            product[i + j] = static_cast<word>(p);
            carry = static_cast<word>(p >> 64);
        }
        product[i + n] = carry;
    }
    fraction top;
    top.words = n;
    for (int i = 0; i < n; ++i) top.w[i] = product[i + n];
    return top;
}

// a / d, truncated.
fraction divide(fraction a, word d) {
    wide rest = 0;
    for (int i = a.words - 1; i >= 0; --i) {
        const wide current = (rest << 64) | a.w[i];
        a.w[i] = static_cast<word>(current / d);
        rest = current % d;
    }
    return a;
}

// a + b, for a sum below 1.
fraction add(const fraction& a, const fraction& b) {
    fraction sum;
    sum.words = a.words;
    word carry = 0;
    for (int i = 0; i < a.words; ++i) {
        const wide s = static_cast<wide>(a.w[i]) + b.w[i] + carry;
        sum.w[i] = static_cast<word>(s);
        carry = static_cast<word>(s >> 64);
    }
    return sum;
}

// A signed fixed-point number: a two's-complement integer word on top of the
// fraction words, so sums in (-2, 2) such as a cosine of 1 fit.
struct fixed {
    std::array<word, max_words + 1> w{};  // w[words] is the integer word
    int words = 0;
};

fixed fixed_from(const fraction& f) {
    fixed x;
    x.words = f.words;
    for (int i = 0; i < f.words; ++i) x.w[i] = f.w[i];
    return x;
}

void add_to(fixed& sum, const fixed& term, bool subtract) {
    word carry = subtract ? 1 : 0;
    for (int i = 0; i <= sum.words; ++i) {
        const word t = subtract ? ~term.w[i] : term.w[i];
        const wide s = static_cast<wide>(sum.w[i]) + t + carry;
        sum.w[i] = static_cast<word>(s);
        carry = static_cast<word>(s >> 64);
    }
}

fixed negated(const fixed& x) {
    fixed zero;
    zero.words = x.words;
    add_to(zero, x, true);
    return zero;
}

// `units` times the last place of the fraction words.
fixed units(int words, word count) {
    fixed x;
    x.words = words;
    x.w[0] = count;
    return x;
}

// The double nearest to x, ties to even, from its bits alone.
double nearest_double(const fixed& x) {
    const bool negative = static_cast<std::int64_t>(x.w[x.words]) < 0;
    const fixed magnitude = negative ? negated(x) : x;
    int top = magnitude.words;
    while (top >= 0 && magnitude.w[top] == 0) --top;
    if (top < 0) return 0.0;
    // Bit position (from bit 0 of w[0]) of the leading one, and the 53 bits
    // from it down, the next bit, and whether any bit below that is set.
    const long leading = 64L * top + 63 - std::countl_zero(magnitude.w[top]);
    const auto bit = [&](long position) -> word {
        if (position < 0) return 0;
        return (magnitude.w[position / 64] >> (position % 64)) & 1U;
    };
    word mantissa = 0;
    for (long p = leading; p > leading - 53; --p) mantissa = (mantissa << 1) | bit(p);
    const long round_position = leading - 53;
    const word round_bit = bit(round_position);
    bool sticky = false;
    for (long p = round_position - 1; p >= 0 && !sticky; --p) sticky = bit(p) != 0;
    if (round_bit != 0 && (sticky || (mantissa & 1U) != 0)) ++mantissa;  // 2^53 stays exact
    const long exponent = round_position + 1 - 64L * magnitude.words;
    const double value = std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent));
    return negative ? -value : value;
}

struct rounded {
    double value = 0.0;
    bool settled = false;
};

rounded round_within(const fixed& value, word bound_units) {
    const fixed bound = units(value.words, bound_units);
    fixed low = value;
    add_to(low, bound, true);
    fixed high = value;
    add_to(high, bound, false);
    const double a = nearest_double(low);
    const double b = nearest_double(high);
    return {a, std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b)};
}

struct attempt {
    rounded s;
    rounded c;
};

// One evaluation with `words` fraction words, for x = m · 2^e > 0.
attempt evaluate(word m, long e, int words) {
    const fraction f = turns(m, e, words);

    // Quadrant and g = frac(4 · F).
    const auto quadrant = static_cast<int>(f.w[words - 1] >> 62);
    fraction g = f;
    for (int i = words - 1; i >= 0; --i) g.w[i] = (g.w[i] << 2) | (i > 0 ? g.w[i - 1] >> 62 : 0);
    const bool reflect = (g.w[words - 1] >> 63) != 0;
    fraction h = g;
    if (reflect) {
        // 1 - g, in two's complement over the words.
        word borrow = 1;
        for (int i = 0; i < words; ++i) {
            const wide d = static_cast<wide>(~g.w[i]) + borrow;
            h.w[i] = static_cast<word>(d);
            borrow = static_cast<word>(d >> 64);
        }
    }

    fraction half_pi_part;
    half_pi_part.words = words;
    for (int i = 0; i < words; ++i) half_pi_part.w[i] = sincos_tables::half_pi_minus_one[words - 1 - i];
    const fraction y = add(h, multiply(h, half_pi_part));

    // Taylor series of sin y and cos y.
    fixed sin_y = fixed_from(y);
    fixed cos_y;
    cos_y.words = words;
    cos_y.w[words] = 1;
    int sin_terms = 1;
    int cos_terms = 1;
    fraction term = y;
    for (word j = 1; !is_zero(term); ++j) {
        term = divide(multiply(term, y), j + 1);
        const word power = j + 1;
        // Signs: y^2 / 2! and y^3 / 3! are subtracted, y^4 / 4! and y^5 / 5!
        // added, and so on.
        const bool subtract = (power / 2) % 2 == 1;
        if (power % 2 == 0) {
            add_to(cos_y, fixed_from(term), subtract);
            ++cos_terms;
        } else {
            add_to(sin_y, fixed_from(term), subtract);
            ++sin_terms;
        }
    }

    // sin and cos of (pi / 2) · Q + y, or of (pi / 2) · (Q + 1) - y.
    const int q = reflect ? (quadrant + 1) % 4 : quadrant;
    const bool swap = (q % 2 == 1);
    const fixed& s_base = swap ? cos_y : sin_y;
    const fixed& c_base = swap ? sin_y : cos_y;
    bool s_negative = false;
    bool c_negative = false;
    if (!reflect) {
        s_negative = q >= 2;            // sin: +s, +c, -s, -c
        c_negative = q == 1 || q == 2;  // cos: +c, -s, -c, +s
    } else {
        s_negative = q == 0 || q == 3;  // sin: -s, +c, +s, -c
        c_negative = q == 2 || q == 3;  // cos: +c, +s, -c, -s
    }
    const fixed s_value = s_negative ? negated(s_base) : s_base;
    const fixed c_value = c_negative ? negated(c_base) : c_base;

    const word s_terms = static_cast<word>(swap ? cos_terms : sin_terms);
    const word c_terms = static_cast<word>(swap ? sin_terms : cos_terms);
    return {round_within(s_value, 18 * (s_terms + 1)), round_within(c_value, 18 * (c_terms + 1))};
}

}  // namespace

sine_cosine sincos_multiword(double x) {
    if (!std::isfinite(x)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    // Below 2^-27, sin x lies within |x|^3 / 6 < ulp(x) / 4 of x and cos x
    // within x^2 / 2 < 2^-55 of 1: they round to x and 1.
    if (std::fabs(x) < 0x1p-27) return {x, 1.0};

    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(x), &exponent);
    const auto m = static_cast<word>(std::ldexp(mantissa, 53));
    const long e = exponent - 53L;

    attempt result;
    for (int words = first_words; words <= max_words; words += words < 4 ? 1 : 4) {
        result = evaluate(m, e, words);
        if (result.s.settled && result.c.settled) break;
    }
    // Reached with both settled: no double needs more than the words above.
    const double s = x < 0 ? -result.s.value : result.s.value;
    return {s, result.c.value};
}

}  // namespace zelvane
