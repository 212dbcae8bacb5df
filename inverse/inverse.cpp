#include "inverse/inverse.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/text_file.hpp"

namespace zelvane {
namespace {

// Names the file and the reason; always false, for the caller to return.
bool report_unwritten(console& con, const text_file& file) {
    show(con, "\n Cannot write %s: %s \n", {file.name(), file.error_text()});
    return false;
}

// Opens the response for reading back: only the file this run wrote and
// still holds, whatever the name may lead to by now. Nothing when it cannot
// be opened or is another file. A named pipe put in its place is not waited
// for: it opens at once and is no plain file.
std::FILE* open_response(const output_claims& outputs) {
    const auto written = outputs.claimed_identity(response_file_name);
    if (!written) return nullptr;
    std::FILE* file = open_input(response_file_name, false);
    if (file == nullptr) return nullptr;
    const auto opened = input_facts(file, response_file_name);
    if (!opened || opened->identity != *written) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

bool inverse_transform(console& con, const inverse_options& options, output_claims& outputs) {
    std::FILE* file = open_response(outputs);
    if (file == nullptr) {
        show(con, "Input file error \n");
        return false;
    }
    std::vector<double> frequencies(table_capacity);
    std::vector<complex_value> spectrum(table_capacity);
    bool read_failed = false;
    const int rows = read_rows(file, std::span(frequencies), std::span(spectrum), read_failed);
    // Rows read up to a failed read are no response: the rest is missing.
    std::fclose(file);
    if (read_failed) {
        show(con, "Input file error \n");
        return false;
    }
    const auto n = static_cast<std::size_t>(rows);
    spectrum.resize(n);

    // 1 / ((N - 1) * delta_f) for N rows from 0 Hz; infinite when the last
    // frequency is 0, which makes time 0 a not-a-number (0 * inf).
    const double time_step = n > 0 ? 1.0 / frequencies[n - 1] : 0.0;
    show(con, "\n n= %ld \n", {static_cast<long>(rows)});

    text_file complex_history(outputs, time_history_file_name, rows_reach_the_file_every);
    if (!complex_history.is_open()) return report_unwritten(con, complex_history);
    text_file real_history(outputs, real_history_file_name, rows_reach_the_file_every);
    if (!real_history.is_open()) return report_unwritten(con, real_history);

    // Each time point goes to both files as soon as it and every earlier one
    // are done, in time order; the files take them in whole rows.
    std::string row;
    inverse_sums(spectrum, options, [&](std::size_t i, complex_value sums) {
        const double t = static_cast<double>(i) * time_step;
        const double re = sums.re;
        const double im = sums.im;
        row.clear();
        format_to(row, time_history_row_format, {t, re, im});
        complex_history.write(row);
        row.clear();
        format_to(row, real_history_row_format, {t, re});
        real_history.write(row);
    });
    // Both files are finished even when one fails, and each failure is named.
    const bool complex_written = complex_history.close() || report_unwritten(con, complex_history);
    const bool real_written = real_history.close() || report_unwritten(con, real_history);
    return complex_written && real_written;
}

}  // namespace zelvane
