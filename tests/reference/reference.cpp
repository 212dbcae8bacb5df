/*
 * Plain reference versions of the program's fast paths. A linear scan finds the row that decides a
 * frequency, and the table value there is interpolated from that row. Two tables are multiplied on
 * a grid. The inverse runs as a double loop with a chosen sine-cosine. plain_multiply reaches the
 * tables only through plain_sample_at, which relies on plain_deciding_row. Both inverse sums share
 * plain_loop and differ only in the sine-cosine they pass.
 */
#include "tests/reference/reference.hpp"

#include <cmath>

#include "inverse/angle.hpp"

namespace zelvane::reference {

int plain_deciding_row(const spectrum_table& table, int m, double f) {
    for (int j = 0; j < m; ++j) {
        const double here = table.frequencies[j];
        // For j up to m - 1 this reads frequencies[j + 1], so the table needs m + 1 frequencies.
        const double next = table.frequencies[j + 1];
        if (here == f) return j;
        // The bracket includes its upper end, so a match at row j + 1 is decided by row j. With
        // frequencies 0, 1, 2 and f = 1, row 0 wins, not row 1.
        if (here < f && next >= f) return j;
    }
    // An f below frequencies[0], above frequencies[m] or NaN finds no row.
    return -1;
}

complex_value plain_sample_at(const spectrum_table& table, int m, double f) {
    const int j = plain_deciding_row(table, m, f);
    // No deciding row gives the value-initialized 0 + 0i.
    if (j < 0) return {};
    const double here = table.frequencies[j];
    if (here == f) return table.values[j];
    // The weight is computed in double. With frequencies 0 and 2 and f = 0.5, t = 0.25 and u =
    // 0.75. For the f = 1 match above, t = 1, so row 1's value comes out whole.
    const double t = (f - here) / (static_cast<double>(table.frequencies[j + 1]) - here);
    const double u = 1.0 - t;
    return {static_cast<float>(table.values[j].re * u + table.values[j + 1].re * t),
            static_cast<float>(table.values[j].im * u + table.values[j + 1].im * t)};
}

void plain_multiply(const spectrum_table& input, const spectrum_table& transfer, product_table& product) {
    const int points = effective_count(input);
    const int transfer_rows = effective_count(transfer);
    product.last = points;
    product.grid_spacing = input.spacing;
    for (int i = 0; i < points; ++i) {
        // Grid point i sits at i times the input spacing, computed in double.
        const double f = i * input.spacing;
        const complex_value a = plain_sample_at(input, points, f);
        const complex_value b = plain_sample_at(transfer, transfer_rows, f);
        // Each component is formed in double and rounded to float once.
        product.entries[i] = {static_cast<float>(static_cast<double>(a.re) * b.re - static_cast<double>(a.im) * b.im),
                              static_cast<float>(static_cast<double>(a.re) * b.im + static_cast<double>(a.im) * b.re)};
    }
}

std::vector<double> response_angles(std::size_t n) {
    std::vector<double> angles;
    angles.reserve(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) angles.push_back(inverse_angle(i, k, n));
    return angles;
}

namespace {

// The literal double loop, with `sine_cosine_of` for each angle.
template <class SineCosine>
std::vector<complex_value> plain_loop(std::span<const complex_value> spectrum, SineCosine sine_cosine_of) {
    const std::size_t n = spectrum.size();
    std::vector<complex_value> sums(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The sums stay in float, and each term is rounded to float before it is added, in k
        // order. Changing the accumulator type or the order changes the bits.
        float sum_re = 0.0F;
        float sum_im = 0.0F;
        for (std::size_t k = 0; k < n; ++k) {
            const double theta = inverse_angle(i, k, n);
            const sine_cosine sc = sine_cosine_of(theta);
            const double re = spectrum[k].re;
            const double im = spectrum[k].im;
            sum_re = sum_re + static_cast<float>(re * sc.c - im * sc.s);
            sum_im = sum_im + static_cast<float>(re * sc.s + im * sc.c);
        }
        sums[i] = {sum_re, sum_im};
    }
    return sums;
}

}  // namespace

std::vector<complex_value> plain_inverse_sums(std::span<const complex_value> spectrum) {
    return plain_loop(spectrum, [](double theta) { return sincos_rounded(theta); });
}

std::vector<complex_value> library_plain_inverse_sums(std::span<const complex_value> spectrum) {
    return plain_loop(spectrum, [](double theta) { return sine_cosine{std::sin(theta), std::cos(theta)}; });
}

}  // namespace zelvane::reference
