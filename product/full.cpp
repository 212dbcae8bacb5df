// The full-sided expansion of the product and the response file.
#include <string>

#include "driver/text_file.hpp"
#include "product/product.hpp"

namespace zelvane {

// Mirrors the one-sided product into a conjugate-symmetric table in place, and returns false with
// the table untouched when the 2 · last - 2 entries needed exceed table_capacity.
bool convert_to_full(console& con, product_table& product) {
    show(con, "\n\n convert to full \n");
    const long points = product.last;
    const long needed = 2 * points - 2;
    if (needed > table_capacity) {
        show(con, "\n The full-sided spectrum needs %ld entries; the table holds %ld. \n",
             {needed, static_cast<long>(table_capacity)});
        return false;
    }
    // Ascending writes from L - 1 read descending sources from L - 1, so
    // every source is read before anything overwrites it.
    auto& entries = product.entries;
    // With last = 5, sources 4, 3, 2 and 1 land conjugated at 4, 5, 6 and 7, and last becomes 7,
    // the final index of the 8 entries needed.
    std::size_t w = static_cast<std::size_t>(points - 1);
    for (long r = points - 1; r >= 1; --r, ++w) {
        const complex_value source = entries[static_cast<std::size_t>(r)];
        entries[w] = {source.re, -source.im};
    }
    product.last = static_cast<std::int32_t>(points + points - 3);
    return true;
}

bool write_response(console& con, const product_table& product, output_claims& outputs) {
    text_file file(outputs, response_file_name, rows_reach_the_file_every);
    if (file.is_open()) {
        std::string row;
        // Writes rows 0 through last inclusive, each at frequency i · grid_spacing, with both
        // parts widened to double.
        for (std::int32_t i = 0; i <= product.last; ++i) {
            const complex_value value = product.entries[static_cast<std::size_t>(i)];
            row.clear();
            format_to(row, response_row_format,
                      {i * product.grid_spacing, static_cast<double>(value.re), static_cast<double>(value.im)});
            file.write(row);
        }
    }
    // This is checked whether or not the file opened, so a failure to open and a failure to write
    // are reported the same way.
    if (!file.close()) {
        show(con, "\n Cannot write %s: %s \n", {file.name(), file.error_text()});
        return false;
    }
    show(con, "\n last = %ld \n", {static_cast<long>(product.last)});
    return true;
}

}  // namespace zelvane
