// Writes tests/fixtures/sincos_cases.txt: angles whose sine and cosine every
// path of the program must reproduce bit for bit, with the answers from
// MPFR. The angles:
//   - special values: zeros, tiny, huge and non-finite angles;
//   - the doubles nearest k pi / 4 and their neighbours, where the results
//     are tiny, or close to 1, or close to sqrt(2) / 2;
//   - the hardest to round of many angles: those the fast path cannot
//     settle (about one in 500,000) among 117 million angles of inverse sums
//     and random angles, ranked by MPFR by how close the exact value comes
//     to halfway between two doubles;
//   - random angles across the inverse's range and across every exponent.
// Each line is "x sin cos" in hexadecimal; lines starting with # are
// comments. The file is the same on every machine: the random angles come
// from fixed seeds, and the search only picks which angles to keep.
// Usage: make_sincos_cases [output file]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inverse/angle.hpp"
#include "sincos/one_lane.hpp"
#include "sincos/sincos.hpp"
#include "tests/reference/mpfr_oracle.hpp"

namespace {

using zelvane::inverse_angle;
using zelvane::sine_cosine;

using real = zelvane::oracle::number;

// How far, in units in the last place, the exact sin x or cos x (the nearer
// one) lies from halfway between two doubles: 0.5 for an easy angle, tiny
// for a hard one.
double distance_from_halfway(double x) {
    real s(256);
    real c(256);
    zelvane::oracle::sincos_into(x, s, c);
    double nearest = 0.5;
    for (mpfr_ptr y : {s.get(), c.get()}) {
        const double rounded = mpfr_get_d(y, MPFR_RNDN);
        const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
        real rest(256);
        mpfr_sub_d(rest.get(), y, rounded, MPFR_RNDN);
        mpfr_div_d(rest.get(), rest.get(), ulp, MPFR_RNDN);
        nearest = std::min(nearest, 0.5 - std::fabs(mpfr_get_d(rest.get(), MPFR_RNDN)));
    }
    return nearest;
}

// Whether the one-lane fast path settles x (the other paths settle the same
// angles: they run the same arithmetic).
bool settles(double x) { return zelvane::fast_sincos<zelvane::one_lane>(x).settled; }

struct section {
    std::string title;
    std::vector<double> angles;
};

section special_values() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {"special values",
            {0.0,
             -0.0,
             std::numeric_limits<double>::denorm_min(),
             std::numeric_limits<double>::min(),
             1e-300,
             0x1p-78,
             0x1p-60,
             std::nextafter(0x1p-27, 0.0),
             0x1p-27,
             0x1.8p-27,
             1e-5,
             -1e-5,
             0.5,
             1.0,
             -1.0,
             std::nextafter(0x1p20, 0.0),
             0x1p20,
             -0x1p20,
             1e6,
             0x1p30,
             1e22,
             0x1p100,
             1e300,
             std::numeric_limits<double>::max(),
             -std::numeric_limits<double>::max(),
             inf,
             -inf,
             std::numeric_limits<double>::quiet_NaN()}};
}

// The doubles nearest k pi / 4, and two neighbours on each side.
section near_quarter_pi() {
    section out{"the doubles nearest k pi / 4 and their neighbours", {}};
    std::mt19937_64 rng(4);
    std::vector<std::uint64_t> ks;
    for (std::uint64_t k = 1; k <= 64; ++k) ks.push_back(k);
    // Up to 2^20 / (pi / 4), the end of the inverse's range.
    std::uniform_int_distribution<std::uint64_t> spread(65, 1335088);
    for (int i = 0; i < 200; ++i) ks.push_back(spread(rng));
    for (const std::uint64_t k : ks) {
        const double nearest = zelvane::oracle::nearest_multiple_of_pi(k, 4);
        double below = nearest;
        double above = nearest;
        out.angles.push_back(nearest);
        for (int step = 0; step < 2; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, INFINITY);
            out.angles.push_back(below);
            out.angles.push_back(above);
        }
    }
    return out;
}

section hardest(std::size_t keep) {
    std::vector<double> candidates;
    std::mt19937_64 rng(11);
    const auto consider = [&](double x) {
        if (!settles(x)) candidates.push_back(x);
    };
    // Angles of inverse sums of several sizes, and uniform random angles.
    for (const std::uint64_t n : {1000U, 4096U, 20000U, 65536U, 100000U}) {
        std::uniform_int_distribution<std::uint64_t> index(0, n - 1);
        for (int trial = 0; trial < (1 << 24); ++trial) consider(inverse_angle(index(rng), index(rng), n));
    }
    std::uniform_real_distribution<double> uniform(0.0, 0x1p20);
    for (int trial = 0; trial < (1 << 25); ++trial) consider(uniform(rng));

    std::vector<std::pair<double, double>> ranked;
    for (const double x : candidates)
        if (x != 0.0) ranked.emplace_back(distance_from_halfway(x), x);
    std::sort(ranked.begin(), ranked.end());
    section out{"the hardest to round of " + std::to_string(5 * (1 << 24) + (1 << 25)) +
                    " angles (distance from halfway, in ulps, down to " +
                    (ranked.empty() ? std::string("-") : std::to_string(std::log2(ranked.front().first))) +
                    " as a power of two)",
                {}};
    for (std::size_t i = 0; i < ranked.size() && i < keep; ++i) out.angles.push_back(ranked[i].second);
    return out;
}

section random_angles() {
    section out{"random angles in [0, 2^20) and across every exponent", {}};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uniform(0.0, 0x1p20);
    for (int i = 0; i < 1500; ++i) out.angles.push_back(uniform(rng));
    std::uniform_int_distribution<int> exponent(-60, 1023);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int i = 0; i < 500; ++i) {
        const double x = std::ldexp(mantissa(rng), exponent(rng));
        out.angles.push_back(i % 2 == 0 ? x : -x);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "wb") : stdout;
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "# Generated by tools/make_sincos_cases.cpp; the answers are MPFR's.\n"
                 "# Each line: x, sin x and cos x correctly rounded, in hexadecimal.\n");
    for (const section& part : {special_values(), near_quarter_pi(), hardest(600), random_angles()}) {
        std::fprintf(out, "# %s\n", part.title.c_str());
        for (const double x : part.angles) {
            const sine_cosine exact = zelvane::oracle::rounded_sincos(x);
            std::fprintf(out, "%a %a %a\n", x, exact.s, exact.c);
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
