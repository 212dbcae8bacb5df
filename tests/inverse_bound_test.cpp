// The inverse's approximation of the sine and cosine against MPFR: on every
// path, whole rows of responses up to the table limit stay within the bound
// that the float-level test relies on (inverse/time_point_lanes.hpp, step
// 2), column by column. A bound that is wrong could give a wrong digit, so
// this checks the derivation, not just the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "inverse/angle.hpp"
#include "inverse/lane_kernels.hpp"
#include "tests/reference/mpfr_oracle.hpp"

namespace zelvane {
namespace {

// The bound of step 2d for a column m rotation steps after its restart.
double approximation_bound(std::size_t m) {
    const double u = 0x1p-53;
    return (0.7072 * u + static_cast<double>(m) * 3.1216 * u) * (1 + 0x1p-33) + u * (1 + 0x1p-14) + std::exp2(-67.3);
}

struct worst_error {
    double ratio = 0.0;  // error over bound
    std::size_t n = 0, i = 0, k = 0;
    std::size_t angles = 0;
};

// Every column of the time points first ... first + width - 1 of an n-row
// response on `path`.
void measure_rows(sincos_path path, std::size_t n, std::size_t first, worst_error& worst) {
    const lane_kernels& kernels = kernels_for(path);
    const std::vector<complex_value> spectrum(n, complex_value{1.0F, 0.0F});
    const std::vector<column_inputs> columns = column_inputs_of(spectrum, 0.0);
    const time_point_problem problem{columns.data(), n, two_pi()};
    std::vector<sine_cosine> approximations(n * kernels.width);
    kernels.approximations(problem, first, approximations.data());
    for (std::size_t l = 0; l < kernels.width && first + l < n; ++l) {
        const double base = static_cast<double>(first + l) * problem.two_pi;
        for (std::size_t k = 0; k < n; ++k) {
            const double theta = base * columns[k].ratio;
            const sine_cosine y = approximations[k * kernels.width + l];
            const oracle::errors error = oracle::errors_of(theta, y.s, 0.0, y.c, 0.0);
            const double ratio = std::max(error.sine, error.cosine) / approximation_bound(k % restart_interval);
            if (ratio > worst.ratio) worst = {ratio, n, first + l, k, worst.angles};
            ++worst.angles;
        }
    }
}

TEST(InverseApproximation, StaysWithinItsBound) {
    for (const sincos_path path : available_sincos_paths()) {
        worst_error worst;
        // Whole rows at the table limit, with the largest angles of all;
        // rows of a 20,000-row response, a million angles in all; every row
        // of sizes about one restart.
        const std::size_t width = kernels_for(path).width;
        measure_rows(path, 100000, 100000 - width, worst);
        std::mt19937 rng(7);
        const std::size_t at_limit = 100'000 * width;
        const std::size_t rows = at_limit >= 1'000'000 ? 1 : (1'000'000 - at_limit) / (20'000 * width) + 1;
        for (std::size_t row = 0; row < rows; ++row)
            measure_rows(path, 20000, std::uniform_int_distribution<std::size_t>(0, 19999)(rng), worst);
        for (const std::size_t n : {255U, 256U, 257U, 513U})
            for (std::size_t first = 0; first < n; first += width) measure_rows(path, n, first, worst);
        std::cout << path_name(path) << ": largest error " << worst.ratio << " of the bound over " << worst.angles
                  << " angles, at n = " << worst.n << ", i = " << worst.i << ", k = " << worst.k << '\n';
        RecordProperty(std::string(path_name(path)) + "_largest_error_over_bound", std::to_string(worst.ratio));
        EXPECT_GE(worst.angles, 1'000'000U);
        EXPECT_LE(worst.ratio, 1.0) << path_name(path) << " n=" << worst.n << " i=" << worst.i << " k=" << worst.k;
    }
}

}  // namespace
}  // namespace zelvane
