// The sine-cosine against answers recorded from MPFR (fixtures/
// sincos_cases.txt): special values, angles near multiples of pi / 4, the
// hardest to round of a large search, and random angles. This test needs no
// MPFR, so it also checks the Windows build under wine.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sincos/sincos.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

using testing::same_bits;

// An angle and the sine and cosine recorded for it.
struct recorded_case {
    double x;
    sine_cosine expected;
};

// A number as printf's %a writes it, or inf, -inf, nan.
double parse_hex(const std::string& text) {
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    // The sign is stripped first and applied last, so "-inf" and "-0x0p+0" come out negative.
    if (negative) digits.remove_prefix(1);
    double value = 0.0;
    // from_chars in hex format takes no "0x", so the prefix is removed before parsing.
    if (digits.starts_with("0x")) {
        digits.remove_prefix(2);
        const auto result =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
        // A hex field must be used up to its end, and a bad field is reported but parsing goes on.
        if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) ADD_FAILURE() << text;
    } else {
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec != std::errc{}) ADD_FAILURE() << text;
    }
    return negative ? -value : value;
}

std::vector<recorded_case> recorded_cases() {
    std::ifstream in(ZELVANE_FIXTURES "/sincos_cases.txt");
    EXPECT_TRUE(in) << "cannot read " ZELVANE_FIXTURES "/sincos_cases.txt";
    std::vector<recorded_case> cases;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        std::string x;
        std::string s;
        std::string c;
        // Each line is the angle, the sine and the cosine, in that order.
        fields >> x >> s >> c;
        cases.push_back({parse_hex(x), {parse_hex(s), parse_hex(c)}});
    }
    return cases;
}

TEST(SincosCases, EveryPathGivesTheRecordedBits) {
    const std::vector<recorded_case> cases = recorded_cases();
    // A count this low means the fixture was not found or was cut short.
    ASSERT_GT(cases.size(), 3000U);
    std::vector<double> angles;
    angles.reserve(cases.size());
    for (const recorded_case& c : cases) angles.push_back(c.x);
    // Every path must give the recorded bits for every angle, and at most 10 mismatches are shown
    // per path.
    for (const sincos_path path : available_sincos_paths()) {
        std::vector<sine_cosine> got(angles.size());
        sincos_rounded(path, angles, got);
        int shown = 0;
        for (std::size_t i = 0; i < cases.size() && shown < 10; ++i) {
            const sine_cosine& want = cases[i].expected;
            if (same_bits(got[i].s, want.s) && same_bits(got[i].c, want.c)) continue;
            ADD_FAILURE() << path_name(path) << ": x = " << std::hexfloat << cases[i].x << " gave " << got[i].s << ", "
                          << got[i].c << " for " << want.s << ", " << want.c;
            ++shown;
        }
    }
}

TEST(SincosCases, OneAngleAtATime) {
    for (const recorded_case& c : recorded_cases()) {
        // The one-angle form must agree with the recorded bits too, and the first mismatch stops
        // the test.
        const sine_cosine got = sincos_rounded(c.x);
        ASSERT_TRUE(same_bits(got.s, c.expected.s) && same_bits(got.c, c.expected.c)) << std::hexfloat << c.x;
    }
}

TEST(SincosRounded, HeaderExamplesAndSymmetry) {
    // The double nearest pi misses it by 1.2246e-16, which is its sine.
    const sine_cosine near_pi = sincos_rounded(0x1.921fb54442d18p+1);
    EXPECT_EQ(near_pi.s, 0x1.1a62633145c07p-53);
    EXPECT_EQ(near_pi.c, -1.0);
    // Sine is odd and cosine even, bit for bit.
    for (const double x : {0.5, 3.0, 1e5, 777777.7}) {
        EXPECT_EQ(sincos_rounded(-x).s, -sincos_rounded(x).s) << x;
        EXPECT_EQ(sincos_rounded(-x).c, sincos_rounded(x).c) << x;
    }
    // The sine of -0.0 keeps its negative sign.
    EXPECT_TRUE(std::signbit(sincos_rounded(-0.0).s));
    EXPECT_EQ(sincos_rounded(-0.0).c, 1.0);
}

TEST(SincosPaths, OneLaneIsAlwaysThereAndLast) {
    const std::vector<sincos_path> paths = available_sincos_paths();
    ASSERT_FALSE(paths.empty());
    // one_lane must be present and come last in the list.
    EXPECT_EQ(paths.back(), sincos_path::one_lane);
    EXPECT_EQ(path_name(sincos_path::one_lane), "one lane");
}

}  // namespace
}  // namespace zelvane
