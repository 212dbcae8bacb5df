// The plain definitions that the program's fast paths must match bit for bit:
// the row-by-row scan of a table and the literal double loop of the inverse,
// also with the platform library's sine and cosine. Tests compare against
// them; the benchmarks time them side by side.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "product/product.hpp"
#include "sincos/sincos.hpp"
#include "spectrum/spectrum.hpp"

namespace zelvane::reference {

// The first row j < m, in ascending order, with frequencies[j] == f or
// frequencies[j] < f <= frequencies[j + 1]; -1 when there is none.
int plain_deciding_row(const spectrum_table& table, int m, double f);

// The table's value at f by the plain scan: row j whole on an exact match,
// the linear interpolation between rows j and j + 1 on a bracket, 0 + 0i
// when no row decides.
complex_value plain_sample_at(const spectrum_table& table, int m, double f);

// The product on the grid, every point searched from row 0.
void plain_multiply(const spectrum_table& input, const spectrum_table& transfer, product_table& product);

// Every angle theta(i, k) = (i * 2 pi) * (k / n) of the inverse of an n-row
// response, in the loop's order: i outer, k inner; n * n angles.
std::vector<double> response_angles(std::size_t n);

// The inverse sums as the loop is written: one thread, and the correctly
// rounded sine and cosine of every term's angle, one at a time.
std::vector<complex_value> plain_inverse_sums(std::span<const complex_value> spectrum);

// The same loop with the platform library's sin and cos for every term.
std::vector<complex_value> library_plain_inverse_sums(std::span<const complex_value> spectrum);

}  // namespace zelvane::reference
