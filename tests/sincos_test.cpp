// The correctly rounded sine and cosine against MPFR, the independent
// oracle, on several million angles each run: random angles across the
// inverse's range, every angle of a response, the doubles nearest every
// multiple of pi / 4 in that range, and angles beyond it; the slow path on
// its own; and the fast path's error bound, checked against the exact
// error.
#include "sincos/sincos.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sincos/multiword.hpp"
#include "sincos/one_lane.hpp"
#include "sincos/tables.hpp"
#include "tests/reference/mpfr_oracle.hpp"
#include "tests/reference/reference.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

using testing::same_bits;

// Every path gives MPFR's bits for every angle.
void expect_every_path_exact(const std::vector<double>& angles) {
    std::vector<sine_cosine> exact(angles.size());
    for (std::size_t i = 0; i < angles.size(); ++i) exact[i] = oracle::rounded_sincos(angles[i]);
    for (const sincos_path path : available_sincos_paths()) {
        std::vector<sine_cosine> got(angles.size());
        sincos_rounded(path, angles, got);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < angles.size(); ++i) {
            if (same_bits(got[i].s, exact[i].s) && same_bits(got[i].c, exact[i].c)) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << path_name(path) << ": x = " << std::hexfloat << angles[i] << " gave " << got[i].s
                              << ", " << got[i].c << " for " << exact[i].s << ", " << exact[i].c;
        }
        EXPECT_EQ(wrong, 0U) << path_name(path) << " of " << angles.size();
    }
}

std::vector<double> uniform_angles(std::size_t count, double below, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, below);
    std::vector<double> angles(count);
    for (double& x : angles) x = uniform(rng);
    return angles;
}

TEST(SincosAgainstMpfr, RandomAnglesOfTheInverseRange) { expect_every_path_exact(uniform_angles(600'000, 0x1p20, 1)); }

TEST(SincosAgainstMpfr, EveryAngleOfAResponse) { expect_every_path_exact(reference::response_angles(1100)); }

// Where the results are tiny (multiples of pi / 2) the fast path must keep
// its relative accuracy; the doubles nearest them come within about 2^-52
// of the multiple.
TEST(SincosAgainstMpfr, DoublesNearestEveryMultipleOfQuarterPi) {
    std::vector<double> angles;
    for (unsigned long k = 1; static_cast<double>(k) * 0.7853981633974483 < 0x1p20; ++k) {
        const double nearest = oracle::nearest_multiple_of_pi(k, 4);
        angles.push_back(nearest);
        if (k % 16 == 0) angles.push_back(std::nextafter(nearest, 0.0));
    }
    EXPECT_GT(angles.size(), 1'300'000U);
    expect_every_path_exact(angles);
}

TEST(SincosAgainstMpfr, AnglesBeyondTheFastRange) {
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<int> exponent(-1074, 1023);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::vector<double> angles;
    for (int i = 0; i < 30'000; ++i) {
        const double x = std::ldexp(mantissa(rng), exponent(rng));
        angles.push_back(i % 2 == 0 ? x : -x);
    }
    for (const double x : uniform_angles(20'000, 0x1p20, 6)) angles.push_back(-x);
    expect_every_path_exact(angles);
}

TEST(SincosMultiword, MatchesMpfrOnItsOwn) {
    std::vector<double> angles = uniform_angles(10'000, 0x1p20, 8);
    std::mt19937_64 rng(9);
    std::uniform_int_distribution<int> exponent(-30, 1023);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int i = 0; i < 10'000; ++i) angles.push_back(std::ldexp(mantissa(rng), exponent(rng)));
    for (const double x : angles) {
        const sine_cosine want = oracle::rounded_sincos(x);
        const sine_cosine got = sincos_multiword(x);
        ASSERT_TRUE(same_bits(got.s, want.s) && same_bits(got.c, want.c)) << std::hexfloat << x;
    }
}

// The reduced argument r of x, as step 1 of fast_path.hpp forms it, to
// within 2^-86 + 2^-52 · |r|: x - N · P1 exact in one fused rounding, and
// N · P2 rounded.
double reduced_argument(double x) {
    namespace t = sincos_tables;
    const double n = (x * t::nodes_per_radian + 0x1.8p52) - 0x1.8p52;
    return std::fma(-n, t::step_1, x) - n * t::step_2;
}

// The fast path's bound (fast_path.hpp) holds the exact error, with the
// room that its doubled coefficients promise: a bound that is wrong gives a
// wrong digit, so the test checks the derivation, not just the answers.
// The sum that step 3 adds up from the lines' own terms holds it too:
//     1.23 · 2^-53 · |r|^3 + 2^-101.8 · |yh| + 2^-100.2 · |r| + 1.01 · 2^-134.
TEST(SincosFastPath, ErrorStaysWithinHalfTheBound) {
    std::vector<double> angles = uniform_angles(200'000, 0x1p20, 10);
    const std::vector<double> response = reference::response_angles(300);
    angles.insert(angles.end(), response.begin(), response.end());
    for (std::uint64_t k = 1; k < 40'000; k += 7) angles.push_back(static_cast<double>(k) * 0.78539816339744831);
    double worst = 0.0;
    double worst_x = 0.0;
    double worst_of_sum = 0.0;
    double worst_of_sum_x = 0.0;
    for (const double x : angles) {
        if (x == 0.0) continue;
        const fast_parts<one_lane> parts = fast_sincos_parts<one_lane>(x);
        const oracle::errors error =
            oracle::errors_of(x, parts.sine.hi, parts.sine.lo, parts.cosine.hi, parts.cosine.lo);
        const double sine_bound = parts.bound + 0x1p-81 * std::fabs(parts.sine.hi);
        const double cosine_bound = parts.bound + 0x1p-81 * std::fabs(parts.cosine.hi);
        const double ratio = std::max(error.sine / sine_bound, error.cosine / cosine_bound);
        if (ratio > worst) {
            worst = ratio;
            worst_x = x;
        }
        const double r = std::fabs(reduced_argument(x)) * (1.0 + 0x1p-40) + 0x1p-80;
        const auto sum = [r](double yh) {
            return 1.23 * 0x1p-53 * r * r * r + std::exp2(-101.8) * std::fabs(yh) + std::exp2(-100.2) * r +
                   1.01 * 0x1p-134;
        };
        const double ratio_of_sum = std::max(error.sine / sum(parts.sine.hi), error.cosine / sum(parts.cosine.hi));
        if (ratio_of_sum > worst_of_sum) {
            worst_of_sum = ratio_of_sum;
            worst_of_sum_x = x;
        }
    }
    EXPECT_LT(worst, 0.5) << "at x = " << std::hexfloat << worst_x;
    EXPECT_LT(worst_of_sum, 1.0) << "at x = " << std::hexfloat << worst_of_sum_x;
    RecordProperty("worst_error_over_bound", std::to_string(worst));
    RecordProperty("worst_error_over_sum", std::to_string(worst_of_sum));
}

TEST(SincosCases, RecordedAnswersAreMpfrs) {
    // The fixture that the Windows build is checked against.
    std::ifstream in(ZELVANE_FIXTURES "/sincos_cases.txt");
    ASSERT_TRUE(in);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        // Three numbers in printf's %a form (or inf, nan).
        double parts[3];
        const char* next = line.c_str();
        for (double& part : parts) {
            char* end = nullptr;
            part = std::strtod(next, &end);
            ASSERT_NE(end, next) << line;
            next = end;
        }
        const auto [x, s, c] = parts;
        const sine_cosine want = oracle::rounded_sincos(x);
        EXPECT_TRUE(same_bits(s, want.s) && same_bits(c, want.c)) << line;
        ++count;
    }
    EXPECT_GT(count, 3000U);
}

}  // namespace
}  // namespace zelvane
