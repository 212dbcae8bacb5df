// The inverse as it was before the program had its own sine and cosine:
// the platform library's sin and cos, all threads, and the doubling chain
// that takes three quarters of the library calls. Kept for the benchmarks,
// which time it beside the program's inverse, and for comparing the two.
#include "bench/library_inverse.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "inverse/angle.hpp"
#include "inverse/inverse.hpp"
#include "inverse/sharing.hpp"

namespace zelvane::bench {
namespace {

struct library_sine_cosine {
    double s;
    double c;
};

// What one time point's sum needs: the spectrum and k / n for every column.
struct inverse_problem {
    std::span<const complex_value> spectrum;
    std::vector<double> column_ratio;  // k / n, in double
    double two_pi;
};

// The sum for time point i. `even_columns` carries sine and cosine at the
// even columns of the time point i / 2 in its first `inherited` entries
// (column 2k at entry k); since theta(i, k) = theta(i / 2, 2k) bit for bit,
// they stand for this point's columns below `inherited`. On return it holds
// this point's own even columns, for the time point 2i. Column k writes
// entry k / 2, which column k / 2 has already read, so one array serves both.
complex_value time_point_sum(const inverse_problem& problem, std::size_t i, library_sine_cosine* even_columns,
                             std::size_t inherited) {
    const std::size_t n = problem.spectrum.size();
    const double base = static_cast<double>(i) * problem.two_pi;
    float sum_re = 0.0F;
    float sum_im = 0.0F;
    const auto add_term = [&](std::size_t k, double s, double c) {
        if (even_columns != nullptr && k % 2 == 0) even_columns[k / 2] = {s, c};
        const double re = problem.spectrum[k].re;
        const double im = problem.spectrum[k].im;
        const auto term_re = static_cast<float>(re * c - im * s);
        const auto term_im = static_cast<float>(re * s + im * c);
        sum_re += term_re;
        sum_im += term_im;
    };
    std::size_t k = 0;
    for (; k < inherited; ++k) add_term(k, even_columns[k].s, even_columns[k].c);
    for (; k < n; ++k) {
        // With glibc the compiler turns the two calls into one sincos call.
        const double theta = base * problem.column_ratio[k];
        add_term(k, std::sin(theta), std::cos(theta));
    }
    return {sum_re, sum_im};
}

// Work item `item` of the shared counter: item 0 is time point 0 and item t
// is the chain o, 2o, 4o, ... below n that starts at the odd o = 2t - 1,
// computed in that order so each point inherits from the one before it.
void compute_item(const inverse_problem& problem, std::size_t item, std::vector<library_sine_cosine>& even_columns,
                  ordered_handover& out) {
    const std::size_t n = problem.spectrum.size();
    if (item == 0) {
        const finished_point point{item, time_point_sum(problem, item, nullptr, 0)};
        out.finished({&point, 1});
        return;
    }
    const std::size_t half = (n + 1) / 2;  // columns 0, 2, 4, ... below n
    std::size_t inherited = 0;
    for (std::size_t i = 2 * item - 1; i < n; i *= 2) {
        const finished_point point{i, time_point_sum(problem, i, even_columns.data(), inherited)};
        out.finished({&point, 1});
        inherited = half;
    }
}

}  // namespace

std::vector<complex_value> library_inverse_sums(std::span<const complex_value> spectrum, unsigned thread_count) {
    std::vector<complex_value> sums(spectrum.size());
    const time_point_sink sink = [&](std::size_t i, complex_value point) { sums[i] = point; };
    const std::size_t n = spectrum.size();
    inverse_problem problem{spectrum, std::vector<double>(n), two_pi()};
    for (std::size_t k = 0; k < n; ++k) problem.column_ratio[k] = static_cast<double>(k) / static_cast<double>(n);

    ordered_handover out(n, sink);
    // Time point 0 and one chain for each odd o below n.
    const std::size_t items = n == 0 ? 0 : 1 + n / 2;
    std::atomic<std::size_t> next_item{0};
    run_on_threads(thread_count, [&] {
        std::vector<library_sine_cosine> even_columns((n + 1) / 2);
        for (std::size_t item = next_item++; item < items; item = next_item++)
            compute_item(problem, item, even_columns, out);
    });
    return sums;
}

}  // namespace zelvane::bench
