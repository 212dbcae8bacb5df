/*
 * Tests that convert_to_full grows a half-sided spectrum into its full-sided mirror and that
 * write_response writes one CRLF row per entry to the response file. Each row holds the frequency
 * (index times grid spacing) with six decimals, then the real and imaginary parts with four, every
 * number having a three-digit exponent. The ResponseFile fixture runs both calls in a fresh
 * scratch directory, then reads the file back. convert_to_full must run first, since it sets the
 * `last` that write_response uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/product.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

using testing::memory_console;

// Loads `entries` into the table front to back and sets `last` to their count; convert_to_full
// then turns that count into the index of the last full-sided entry.
product_table product_of(const std::vector<complex_value>& entries, double spacing) {
    product_table product;
    for (std::size_t i = 0; i < entries.size(); ++i) product.entries[i] = entries[i];
    product.last = static_cast<std::int32_t>(entries.size());
    product.grid_spacing = spacing;
    return product;
}

class ResponseFile : public ::testing::Test {
protected:
    // Expands and writes `entries`; returns what the console showed.
    std::string expand_and_write(const std::vector<complex_value>& entries, double spacing) {
        product_ = product_of(entries, spacing);
        memory_console mc("");
        EXPECT_TRUE(convert_to_full(mc.get(), product_));
        output_claims outputs({}, {});
        EXPECT_TRUE(write_response(mc.get(), product_, outputs));
        return mc.output();
    }
    std::string response() { return testing::read_file(dir_ / response_file_name); }

    testing::scratch_dir dir_;
    // Built from `dir_.path()`, so it has to stay declared after `dir_`; this makes
    // write_response's relative file name land in the scratch directory.
    testing::working_directory cwd_{dir_.path()};
    product_table product_;
};

TEST_F(ResponseFile, TwoEntries) {
    // Two half entries give 2 * (2 - 1) = 2 full entries, so `last` is 1, and row 1 holds the
    // conjugate (3, -4).
    EXPECT_EQ(expand_and_write({{1, 2}, {3, 4}}, 0.5), "\r\n\r\n convert to full \r\n\r\n last = 1 \r\n");
    EXPECT_EQ(response(),
              "  0.000000e+000 \t  1.0000e+000 \t  2.0000e+000 \r\n"
              "  5.000000e-001 \t  3.0000e+000 \t -4.0000e+000 \r\n");
}

TEST_F(ResponseFile, FourEntriesMirrored) {
    // Four entries give 2 * (4 - 1) = 6 rows. Row 3 is conjugated, and rows 4 and 5 mirror entries
    // 2 and 1 as conjugates.
    expand_and_write({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 0.25);
    EXPECT_EQ(product_.last, 5);
    EXPECT_EQ(response(),
              "  0.000000e+000 \t  1.0000e+000 \t  1.0000e+000 \r\n"
              "  2.500000e-001 \t  2.0000e+000 \t  2.0000e+000 \r\n"
              "  5.000000e-001 \t  3.0000e+000 \t  3.0000e+000 \r\n"
              "  7.500000e-001 \t  4.0000e+000 \t -4.0000e+000 \r\n"
              "  1.000000e+000 \t  3.0000e+000 \t -3.0000e+000 \r\n"
              "  1.250000e+000 \t  2.0000e+000 \t -2.0000e+000 \r\n");
}

TEST_F(ResponseFile, TooFewEntriesWriteNoRows) {
    const struct {
        std::vector<complex_value> entries;
        const char* last;
    } cases[] = {{{{5, 5}}, "-1"}, {{}, "-3"}};
    for (const auto& c : cases) {
        const std::string shown = expand_and_write(c.entries, 1.0);
        EXPECT_EQ(shown, std::string("\r\n\r\n convert to full \r\n\r\n last = ") + c.last + " \r\n");
        EXPECT_EQ(response(), "");
    }
}

TEST_F(ResponseFile, MirroredZeroReadsWithoutSign) {
    expand_and_write({{1, 0}, {2, 0}, {3, 0}}, 1.0);
    // Mirroring (2, 0) stores an imaginary part of -0, yet the file shows it with no minus sign.
    EXPECT_TRUE(std::signbit(product_.entries[3].im));
    EXPECT_EQ(response(),
              "  0.000000e+000 \t  1.0000e+000 \t  0.0000e+000 \r\n"
              "  1.000000e+000 \t  2.0000e+000 \t  0.0000e+000 \r\n"
              "  2.000000e+000 \t  3.0000e+000 \t  0.0000e+000 \r\n"
              "  3.000000e+000 \t  2.0000e+000 \t  0.0000e+000 \r\n");
}

TEST_F(ResponseFile, LastDigitRoundsAwayFromZero) {
    // 1.03125 is halfway at the last shown digit; the float nearest 9.99995
    // (9.9999504...) carries into the exponent; the frequency 3 * 0.1 is
    // 0.30000000000000004.
    expand_and_write({{1.03125F, -1.03125F}, {9.99995F, 0}, {0, 0}, {0.5F, 0}}, 0.1);
    // Each row is 48 characters, so 96 covers the first two rows.
    EXPECT_EQ(response().substr(0, 96),
              "  0.000000e+000 \t  1.0313e+000 \t -1.0313e+000 \r\n"
              "  1.000000e-001 \t  1.0000e+001 \t  0.0000e+000 \r\n");
    EXPECT_NE(response().find("  3.000000e-001 \t  5.0000e-001"), std::string::npos);
}

TEST(ConvertToFull, RefusesWhatTheTableCannotHold) {
    memory_console mc("");
    product_table product;
    // Here 2 * (50002 - 1) = 100002 full entries are needed, two more than the table holds.
    product.last = table_capacity / 2 + 2;
    product.entries[1] = {1, 1};
    EXPECT_FALSE(convert_to_full(mc.get(), product));
    EXPECT_EQ(mc.output(),
              "\r\n\r\n convert to full \r\n"
              "\r\n The full-sided spectrum needs 100002 entries; the table holds 100000. \r\n");
    // A refusal leaves `last` and the entries as they were.
    EXPECT_EQ(product.last, table_capacity / 2 + 2);
    EXPECT_EQ(product.entries[1].im, 1.0F);

    // Here 2 * (50001 - 1) = 100000 exactly fills the table, and the last slot mirrors entry 1.
    product.last = table_capacity / 2 + 1;
    EXPECT_TRUE(convert_to_full(mc.get(), product));
    EXPECT_EQ(product.last, table_capacity - 1);
    EXPECT_EQ(product.entries[table_capacity - 1].im, -1.0F);
}

TEST(WriteResponse, ReportsFilesThatCannotBeWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full and the POSIX error texts";
#endif
    const struct {
        const char* name;
        void (*prepare)(const std::filesystem::path&);
        const char* message;
    } cases[] = {
        {"a directory in the way", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "\r\n Cannot write fourier_response.txt: Is a directory \r\n"},
        {"a full disk", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/full", p); },
         "\r\n Cannot write fourier_response.txt: No space left on device \r\n"},
    };
    for (const auto& c : cases) {
        testing::scratch_dir dir;
        testing::working_directory cwd(dir.path());
        c.prepare(dir / response_file_name);
        product_table product = product_of({{1, 2}, {3, 4}, {5, 6}}, 1.0);
        memory_console mc("");
        ASSERT_TRUE(convert_to_full(mc.get(), product));
        output_claims outputs({}, {});
        EXPECT_FALSE(write_response(mc.get(), product, outputs)) << c.name;
        EXPECT_TRUE(mc.output().ends_with(c.message)) << c.name << ": " << mc.output();
        // A failed write must not report `last`, which write_response prints only after a
        // successful write.
        EXPECT_EQ(mc.output().find("last ="), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace zelvane
