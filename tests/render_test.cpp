/*
 * Tests the program's printf-style rendering. It covers %e with three-digit exponents, halfway
 * digits rounded away from zero through a 17-digit step, and the spellings of signed zero and
 * non-finite values. It also covers %g at width 12 and precision 4, %ld, and format, which
 * substitutes arguments in place and aborts on a mismatch. A randomized test checks render_e at 17
 * digits against a rule worked out from the exact decimal expansion.
 */
#include "driver/render.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zelvane {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Reinterprets a 64-bit pattern as a double, for exact edge values.
double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

struct e_case {
    double value;
    int width;
    int precision;
    const char* text;
};

// Every case runs after a failure, and the message shows the value in hexfloat.
void expect_e(std::initializer_list<e_case> cases) {
    for (const e_case& c : cases)
        EXPECT_EQ(render_e(c.value, c.width, c.precision), c.text)
            << "value " << std::hexfloat << c.value << " in %" << c.width << '.' << c.precision << 'e';
}

// Width pads on the left with spaces and never cuts. 123.0 at width 11 still gives 12 characters,
// and width 0 gives no padding.
TEST(RenderE, ThreeDigitExponentAndWidth) {
    expect_e({
        {1.5, 14, 6, " 1.500000e+000"},
        {0.25, 12, 4, " 2.5000e-001"},
        {-2.5, 14, 6, "-2.500000e+000"},
        {1e100, 12, 4, " 1.0000e+100"},
        {1e-5, 12, 4, " 1.0000e-005"},
        {123.0, 11, 5, "1.23000e+002"},
        {-123.0, 10, 4, "-1.2300e+002"},
        {7.0, 0, 0, "7e+000"},
    });
}

// Each value is exactly halfway at the requested digits. 1.03125 at four decimals lies between
// 1.0312 and 1.0313 and goes to 1.0313, away from zero.
TEST(RenderE, HalfwayAwayFromZero) {
    expect_e({
        {1.03125, 12, 4, " 1.0313e+000"},
        {-1.03125, 12, 4, "-1.0313e+000"},
        {0.00390625, 12, 4, " 3.9063e-003"},
        {0.125, 0, 1, "1.3e-001"},
        {2.5, 0, 0, "3e+000"},
    });
}

TEST(RenderE, TwoStepRounding) {
    expect_e({
        // 1.00104999999999999538...: 1.0010500000000000 at 17 digits, then up.
        {1.00105, 12, 4, " 1.0011e+000"},
        // Exactly 12345678901234.5625: the 17-digit step itself is halfway
        // and goes up, where a correctly rounding library would keep the 2.
        {12345678901234.5625, 0, 16, "1.2345678901234563e+013"},
        // One step below 1.03125: 1.0312499999999998 at 17 digits stays below
        // the halfway point.
        {from_bits(0x3FF07FFFFFFFFFFF), 12, 4, " 1.0312e+000"},
        // A float widened to double shows its binary value.
        {static_cast<double>(0.1F), 0, 8, "1.00000001e-001"},
    });
}

// The 17 significant digits of "%.16e" by the rule itself: the exact
// expansion (at most 767 digits), a first dropped digit of 5 or more
// rounding up. The program takes a shorter way that must agree everywhere,
// ties and values a hair from them included.
std::string seventeen_digits_by_the_rule(double value) {
    // Precision 800 goes past the longest exact expansion, so the digits are exact with zeros
    // after them. 832 bytes leave room for the sign, point and exponent.
    char buffer[832];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 800).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::string digits;
    // Drops the point, leaving 801 digits, so digits[17] always exists.
    for (const char c : text.substr(0, text.find('e')))
        if (c != '.') digits.push_back(c);
    int exponent = std::stoi(std::string(text.substr(text.find('e') + 1)));
    // The first dropped digit alone decides, and a 5 rounds up with no tie-to-even.
    const bool up = digits[17] >= '5';
    digits.resize(17);
    if (up) {
        int i = 16;
        // A carry turns trailing nines into zeros. If all 17 were nines, the result becomes 1
        // followed by zeros and the exponent rises by one.
        for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
        if (i < 0) {
            digits.front() = '1';
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    char exponent_text[16];
    // Sign, then at least three exponent digits, as render_e writes them.
    std::snprintf(exponent_text, sizeof exponent_text, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return digits.substr(0, 1) + "." + digits.substr(1) + exponent_text;
}

TEST(RenderE, SeventeenDigitsFollowTheExactExpansion) {
    // The fixed seed makes every run test the same values.
    std::mt19937_64 rng(17);
    std::vector<double> values;
    for (int i = 0; i < 50000; ++i) {
        // The mask clears the sign bit and the lowest exponent bit, so the exponent field stays at
        // most 0x7FE. The values are finite and non-negative. The float mask does the same for
        // floats.
        values.push_back(from_bits(rng() & 0x7FEFFFFFFFFFFFFFULL));
        values.push_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x7F7FFFFFU)));
    }
    // Dyadic values whose exact expansion has 18 digits, the last a 5:
    // halfway at 17 digits. With them, their neighbours on both sides.
    for (int i = 0; values.size() < 110000 && i < 10000000; ++i) {
        // An odd integer of up to 53 bits scaled by 2^0 to 2^-39, so its expansion ends in 5
        // whenever it has a fraction.
        const double x = std::ldexp(static_cast<double>(rng() >> 11 | 1), -static_cast<int>(rng() % 40));
        char buffer[832];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 800).ptr;
        std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        text = text.substr(0, text.find('e'));
        while (text.back() == '0') text.remove_suffix(1);
        // 19 characters are 18 significant digits and the point. Ending in 5 makes the value a tie
        // at 17 digits.
        if (text.size() != 19 || text.back() != '5') continue;  // 18 digits and the point
        values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, INFINITY)});
    }
    // 100000 random values plus at least 5000 from ties. Fewer means the tie search found too few.
    ASSERT_GT(values.size(), 105000U);
    for (const double x : values) ASSERT_EQ(render_e(x, 0, 16), seventeen_digits_by_the_rule(x)) << std::hexfloat << x;
}

// Rounding carries into a new leading digit: 9.999999 rounds to 10.0000, which is written
// 1.0000e+001.
TEST(RenderE, CarryRaisesExponent) {
    expect_e({
        {9.999999, 12, 4, " 1.0000e+001"},
        {99999.5, 12, 4, " 1.0000e+005"},
        {-9.99995, 11, 4, "-1.0000e+001"},
        {9.9999999999999999e-6, 12, 4, " 1.0000e-005"},
    });
}

// Negative zero is written without its minus sign.
TEST(RenderE, NegativeZero) {
    expect_e({
        {0.0, 12, 4, " 0.0000e+000"},
        {-0.0, 12, 4, " 0.0000e+000"},
        {-0.0, 14, 6, " 0.000000e+000"},
    });
}

// The smallest subnormal, the largest double, the smallest normal double and the largest float.
TEST(RenderE, RangeEnds) {
    expect_e({
        {from_bits(1), 12, 4, " 4.9407e-324"},
        {std::numeric_limits<double>::max(), 12, 4, " 1.7977e+308"},
        {std::numeric_limits<double>::min(), 12, 4, " 2.2251e-308"},
        {static_cast<double>(std::numeric_limits<float>::max()), 12, 4, " 3.4028e+038"},
    });
}

// Infinity is spelled 1.#INF and NaN -1.#IND whatever its sign bit. Zeros pad the spelling to the
// precision, and the exponent is always e+000.
TEST(RenderE, NonFinite) {
    expect_e({
        {inf, 11, 5, "1.#INF0e+000"},
        {nan, 11, 5, "-1.#IND0e+000"},
        {-nan, 11, 5, "-1.#IND0e+000"},
        {inf, 12, 4, " 1.#INFe+000"},
        {-inf, 12, 4, "-1.#INFe+000"},
        {nan, 12, 4, "-1.#INDe+000"},
        {inf, 14, 6, " 1.#INF00e+000"},
        {0.0 * inf, 10, 4, "-1.#INDe+000"},
    });
}

struct g_case {
    double value;
    const char* text;
};

TEST(RenderG, TwelveFourG) {
    const g_case cases[] = {
        {0.5, "         0.5"},        {0.0001, "      0.0001"},  {100.0, "         100"},
        {1.0625, "       1.063"},     {10000.0, "      1e+004"}, {65536.0, "  6.554e+004"},
        {0.0, "           0"},        {-0.0, "           0"},    {static_cast<double>(0.00001F), "      1e-005"},
        {-2.5, "        -2.5"},       {0.1, "         0.1"},     {static_cast<double>(0.1F), "         0.1"},
        {1234.5, "        1235"},     {9999.5, "      1e+004"},  {0.000099996, "      0.0001"},
        {0.00009999, "  9.999e-005"}, {1.5e-7, "    1.5e-007"},  {123456.0, "  1.235e+005"},
        {-1.0, "          -1"},
    };
    for (const g_case& c : cases) EXPECT_EQ(render_g(c.value, 12, 4), c.text) << std::hexfloat << c.value;
}

// Non-finite %g takes the %e spellings without the exponent.
TEST(RenderG, NonFinite) {
    EXPECT_EQ(render_g(inf, 12, 4), "      1.#INF");
    EXPECT_EQ(render_g(-inf, 12, 4), "     -1.#INF");
    EXPECT_EQ(render_g(nan, 12, 4), "     -1.#IND");
}

TEST(RenderLd, Counts) {
    EXPECT_EQ(render_ld(-1), "-1");
    EXPECT_EQ(render_ld(-3), "-3");
    EXPECT_EQ(render_ld(0), "0");
    EXPECT_EQ(render_ld(100000), "100000");
}

// %% gives a literal percent, and %s takes a string_view.
TEST(Format, ConversionsInPlace) {
    EXPECT_EQ(format(" %14.6e \t %12.4e \t %12.4e \n", {1.5, -0.0, 0.25}),
              "  1.500000e+000 \t  0.0000e+000 \t  2.5000e-001 \n");
    EXPECT_EQ(format("\n delta_f1 = %12.4g   last1 = %ld \n", {0.5, 5L}), "\n delta_f1 =          0.5   last1 = 5 \n");
    EXPECT_EQ(format(" File: %s opened. \n", {std::string_view("a b.txt")}), " File: a b.txt opened. \n");
    EXPECT_EQ(format("100%% done", {}), "100% done");
}

// Both a wrong argument type and an extra argument abort with "bad conversion", and a missing one
// with "too few".
TEST(FormatDeathTest, MismatchedArgumentsAbort) {
    EXPECT_DEATH(format("%ld", {1.0}), "bad conversion");
    EXPECT_DEATH(format("%ld %ld", {1L}), "too few");
    EXPECT_DEATH(format("%ld", {1L, 2L}), "bad conversion");
}

}  // namespace
}  // namespace zelvane
