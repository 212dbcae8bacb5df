// The documents quote each output row's conversion as the program writes it,
// and the row examples in the headers are what it writes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/render.hpp"
#include "inverse/inverse.hpp"
#include "product/product.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

struct row_format {
    const char* file;
    std::string_view format;
};

constexpr row_format row_formats[] = {
    {"fourier_response.txt", response_row_format},
    {"inv_fourier.out", time_history_row_format},
    {"real_inv.out", real_history_row_format},
};

// A conversion string as C writes it between double quotes: "%11.5e \n".
std::string quoted(std::string_view format) {
    std::string text = "\"";
    for (const char c : format) {
        if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else
            text += c;
    }
    text += '"';
    return text;
}

// The manual page's source with the escapes its quotes use undone: \e is a
// backslash, \(dq a double quote.
std::string manual_text() {
    const std::string source = testing::read_file(ZELVANE_SOURCE_DIR "/docs/zelvane.1");
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::string_view rest = std::string_view(source).substr(i);
        if (rest.starts_with("\\e")) {
            text += '\\';
            ++i;
        } else if (rest.starts_with("\\(dq")) {
            text += '"';
            i += 3;
        } else {
            text += source[i];
        }
    }
    return text;
}

TEST(RowFormats, QuotedAsWrittenInTheManualPageAndTheReadme) {
    const std::string manual = manual_text();
    const std::string readme = testing::read_file(ZELVANE_SOURCE_DIR "/README.md");
    for (const row_format& row : row_formats) {
        const std::string conversion = quoted(row.format);
        // The README shows it as code.
        std::string code = "`";
        code += conversion;
        code += '`';
        EXPECT_NE(manual.find(conversion), std::string::npos) << row.file << ": " << conversion;
        EXPECT_NE(readme.find(code), std::string::npos) << row.file << ": " << code;
    }
}

// The examples in product.hpp and inverse.hpp; each file turns the line feed
// into CR LF.
TEST(RowFormats, HeaderExamplesAreWhatIsWritten) {
    EXPECT_EQ(format(response_row_format, {1.0, 0.5, -0.25}), "  1.000000e+000 \t  5.0000e-001 \t -2.5000e-001 \n");
    EXPECT_EQ(format(time_history_row_format, {0.5, 3.0, -2.0}), "5.00000e-001 3.0000e+000 -2.0000e+000\n");
    EXPECT_EQ(format(real_history_row_format, {0.5, 3.0}), "5.00000e-001 3.0000e+000 \n");
}

}  // namespace
}  // namespace zelvane
