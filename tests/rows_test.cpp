/*
 * Tests read_rows, which fills a frequency table and a complex-value table from text. The text is
 * read as one stream of whitespace-separated numbers, three to a row, with sign, digits, point and
 * exponent, correctly rounded to float or double. The cases cover layout, grammar, range and
 * rounding, including digits past those kept. They also cover a read failure from a chunked byte
 * source, the text that ends a table, and a full table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "spectrum/spectrum.hpp"

namespace zelvane {
namespace {

using namespace std::string_literals;

constexpr float inf = std::numeric_limits<float>::infinity();

// The expected frequency, real and imaginary part of one row.
struct row {
    float frequency;
    float re;
    float im;
};

// A case's name, its input text and the rows it must give.
struct rows_case {
    const char* name;
    std::string text;
    std::vector<row> rows;
};

// A temporary file holding `text`, open for reading from its start.
std::FILE* file_holding(const std::string& text) {
    // The caller owns the file and must close it. Rewinding makes reading start at the first byte.
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// Reads `text` into the tables, as many rows as they hold; the count read.
// Any text is read without a read error.
template <class Frequency>
int read_text(const std::string& text, std::vector<Frequency>& frequencies, std::vector<complex_value>& values) {
    std::FILE* file = file_holding(text);
    // Starting at true makes the expectation fail unless read_rows sets the flag to false.
    bool failed = true;
    const int count = read_rows(file, frequencies, values, failed);
    std::fclose(file);
    EXPECT_FALSE(failed);
    return count;
}

// Compared as bits, so a negative zero or a last-place difference shows.
void expect_same_bits(float expected, float actual, const char* what, const rows_case& c, std::size_t r) {
    // Comparing bits tells a negative zero from a zero, which == would not.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(actual))
        << c.name << ": row " << r << ' ' << what << " expected " << expected << " got " << actual;
}

void check(const rows_case& c) {
    // Eight rows are room for every case here, so a full table never stops a read.
    std::vector<float> frequencies(8);
    std::vector<complex_value> values(8);
    // ASSERT ends this check on a wrong count, so rows that were not read are not compared.
    ASSERT_EQ(read_text(c.text, frequencies, values), static_cast<int>(c.rows.size())) << c.name;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        expect_same_bits(c.rows[r].frequency, frequencies[r], "frequency", c, r);
        expect_same_bits(c.rows[r].re, values[r].re, "re", c, r);
        expect_same_bits(c.rows[r].im, values[r].im, "im", c, r);
    }
}

// Line ends do not separate rows. "1 2 3 9\n4 5 6\n" gives 1 2 3, 9 4 5 and 6 0 0. Parts missing
// at the end are zero.
TEST(ReadRows, Layout) {
    const rows_case cases[] = {
        {"empty", "", {}},
        {"only whitespace", " \r\n\t", {}},
        {"one row a line", "0 1 2\n0.5 3 4\n", {{0, 1, 2}, {0.5F, 3, 4}}},
        {"CR LF lines", "0 1 2\r\n1 3 4\r\n", {{0, 1, 2}, {1, 3, 4}}},
        {"every whitespace byte", "1\r2\v3\f4\t5 6", {{1, 2, 3}, {4, 5, 6}}},
        {"one stream, not lines", "1 2\n3 4 5\n6", {{1, 2, 3}, {4, 5, 6}}},
        {"four numbers shift later rows", "1 2 3 9\n4 5 6\n", {{1, 2, 3}, {9, 4, 5}, {6, 0, 0}}},
        {"last row only a frequency", "1 2 3\n4", {{1, 2, 3}, {4, 0, 0}}},
        {"last row without imaginary part", "1 2", {{1, 2, 0}}},
    };
    for (const rows_case& c : cases) check(c);
}

TEST(ReadRows, NumberGrammar) {
    const rows_case cases[] = {
        {"signs", "+1 -2 +.5", {{1, -2, 0.5F}}},
        {"points", ".5 5. 0.25", {{0.5F, 5, 0.25F}}},
        {"exponents", ".5e1 5.E-1 1.5e+1", {{5, 0.5F, 15}}},
        {"exponent marker without digits is ignored", "2e 3E 4e+", {{2, 3, 4}}},
        {"sign after a number starts the next", "1-2-3", {{1, -2, -3}}},
        {"exponent then sign", "1e-2-3+4", {{0.01F, -3, 4}}},
        {"second point starts the next number", "1.2.3.4", {{1.2F, 0.3F, 0.4F}}},
        {"leading zeros", "0000001.5 -000 00.0", {{1.5F, -0.0F, 0}}},
    };
    for (const rows_case& c : cases) check(c);
}

// Values past the float range become an infinity of their sign. Values too small for the smallest
// subnormal become a zero of their sign, and 0e999999 stays 0.
TEST(ReadRows, Range) {
    const rows_case cases[] = {
        {"overflow is an infinity of its sign", "1e39 -1e39 3.5e38", {{inf, -inf, inf}}},
        {"underflow is a zero of its sign", "1e-50 -1e-50 1e-46", {{0, -0.0F, 0}}},
        {"smallest subnormal survives", "1.5e-45 0 0", {{std::bit_cast<float>(1U), 0, 0}}},
        {"huge exponents", "1e99999999999999999999 1e-99999999999999999999 0e999999", {{inf, 0, 0}}},
        {"float max", "3.4028234e38 0 0", {{std::numeric_limits<float>::max(), 0, 0}}},
    };
    for (const rows_case& c : cases) check(c);
}

TEST(ReadRows, CorrectlyRounded) {
    const rows_case cases[] = {
        {"nearest float to a tenth", "0.1 0.3 0.7", {{0.1F, 0.3F, 0.7F}}},
        // 2^24 + 1 lies halfway between two floats: ties go to even.
        {"halfway to even", "16777217 16777219 0", {{16777216.0F, 16777220.0F, 0}}},
        // Just above halfway between 1 and the next float: up, in one rounding.
        {"above halfway by a hair", "1.00000005960464477539062500001 0 0", {{1.00000012F, 0, 0}}},
        {"many digits", "3.14159265358979323846264338327950288419716939937510 0 0", {{3.14159265F, 0, 0}}},
    };
    for (const rows_case& c : cases) check(c);
}

// Only the first 768 significant digits of a number are kept, with a note of
// whether a dropped one is not zero; a value must still round as from its
// whole text.
TEST(ReadRows, CorrectlyRoundedBeyondTheKeptDigits) {
    const std::string halfway = "1.000000059604644775390625";  // 1 + 2^-24, between 1 and the next float
    // 800 zeros run past the 768 kept digits, so a final 1 is among the dropped digits.
    const std::string zeros(800, '0');
    // The two texts with zeros differ only in the dropped 1, which breaks the tie upward. "1" plus
    // 800 zeros with e-800 is 1, and with e-790 it is 1e10.
    const rows_case cases[] = {
        {"halfway, then zeros: a tie, to even", halfway + zeros + " 0 0", {{1.0F, 0, 0}}},
        {"halfway, then a dropped 1: above, up", halfway + zeros + "1 0 0", {{1.00000012F, 0, 0}}},
        {"dropped digits before the point still count",
         "1" + zeros + "e-800 1" + zeros + "e-790 0",
         {{1.0F, 1e10F, 0}}},
        {"leading zeros are not kept digits", "0." + zeros + "1e801 0 0", {{1.0F, 0, 0}}},
        {"a dropped digit does not make a huge number finite", "1" + zeros + " 0 0", {{inf, 0, 0}}},
    };
    for (const rows_case& c : cases) check(c);

    // The same for a double, whose halfway values need up to 767 digits.
    const std::string double_halfway = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
    const struct {
        std::string text;
        double frequency;
    } wide[] = {
        {double_halfway + zeros + " 0 0", 1.0},
        {double_halfway + zeros + "1 0 0", std::nextafter(1.0, 2.0)},
    };
    for (const auto& c : wide) {
        std::vector<double> frequencies(1);
        std::vector<complex_value> values(1);
        EXPECT_EQ(read_text(c.text, frequencies, values), 1);
        // The last 8 characters are enough to tell the cases apart.
        EXPECT_EQ(frequencies[0], c.frequency) << c.text.substr(c.text.size() - 8);
    }
}

// A source of `text` in reads of `chunk` bytes whose read number `failing`
// (from 1) fails. Asked again after that, it goes on with the bytes after the
// break, as a device may: a reader that read on would see them.
struct failing_source {
    std::string text;
    std::size_t chunk;
    int failing;
    // Counts every call, including the failed one.
    int reads = 0;
    // Calls made after the failed read. The test expects none.
    int reads_after_failure = 0;
    // Position in text. It also moves past the bytes of the failed read, so it can pass the end.
    std::size_t at = 0;

    byte_source source() {
        // The lambda captures this, so the failing_source must outlive the source it returns.
        return [this](std::span<char> buffer) {
            ++reads;
            if (reads > failing) ++reads_after_failure;
            if (reads == failing) {
                at += chunk;  // the bytes of the failed read are lost
                return byte_chunk{0, true};
            }
            // The size is limited by the chunk, the caller's buffer and the text left. A position
            // past the end gives 0 bytes with no failure.
            const std::size_t size = std::min({chunk, buffer.size(), text.size() - std::min(at, text.size())});
            text.copy(buffer.data(), size, std::min(at, text.size()));
            at += size;
            return byte_chunk{size, false};
        };
    }
};

// The text up to the break is read as if it ended there. With chunk 8 failing at read 2, "0 1
// 0\n1." gives 0 1 0 and then 1 with zeros. With chunk 6, the break falls after the first row.
TEST(ReadRows, FailedReadIsTheLastRead) {
    const struct {
        const char* name;
        std::size_t chunk;
        int failing;
        std::vector<row> rows;  // those of the text up to the break
    } cases[] = {
        {"first read", 64, 1, {}},
        {"between rows", 6, 2, {{0, 1, 0}}},
        {"inside a number", 8, 2, {{0, 1, 0}, {1, 0, 0}}},
        {"a later read", 4, 3, {{0, 1, 0}, {1, 0, 0}}},
    };
    for (const auto& c : cases) {
        failing_source bytes{"0 1 0\n1.25 2 0\n2 3 0\n", c.chunk, c.failing};
        std::vector<float> frequencies(8);
        std::vector<complex_value> values(8);
        const int count = read_rows(bytes.source(), frequencies, values);
        // After a failure, read_rows must not ask the source again.
        EXPECT_EQ(bytes.reads_after_failure, 0) << c.name;
        ASSERT_EQ(count, static_cast<int>(c.rows.size())) << c.name;
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(frequencies[r], c.rows[r].frequency) << c.name << " row " << r;
            EXPECT_EQ(values[r].re, c.rows[r].re) << c.name << " row " << r;
            EXPECT_EQ(values[r].im, c.rows[r].im) << c.name << " row " << r;
        }
    }
}

// A word, a NUL or an infinity or NaN word ends the table. The row in progress is kept, with zeros
// for its missing parts. A lone sign or point is used up as an empty number that ends its row, and
// reading goes on: "1 - 5 6 7" gives 1 0 0 and 5 6 7.
TEST(ReadRows, Stops) {
    const rows_case cases[] = {
        {"text ends the table", "1 2 3\nend 4 5 6", {{1, 2, 3}}},
        {"no infinity words", "inf 1 2", {}},
        {"no nan words", "nan 1 2", {}},
        {"inf as real part keeps the row, ends the table", "1 inf 5\n2 3 4", {{1, 0, 0}}},
        {"no hexadecimal", "0x10 1 2", {{0, 0, 0}}},
        {"no decimal comma", "1,5 2 3", {{1, 0, 0}}},
        {"lone minus is used up and rows shift", "1 - 5 6 7", {{1, 0, 0}, {5, 6, 7}}},
        {"lone sign and point are used up", "1 -. 5 6 7", {{1, 0, 0}, {5, 6, 7}}},
        {"lone point in the imaginary part", "1 2 . 5 6 7", {{1, 2, 0}, {5, 6, 7}}},
        {"lone sign before text", "1 2 -x 5 6", {{1, 2, 0}}},
        {"binary garbage", "\x00\x01\xff"s, {}},
        {"NUL after a row", "1 2 3\0 4 5 6"s, {{1, 2, 3}}},
    };
    for (const rows_case& c : cases) check(c);
}

// The fourth row is not read because the tables hold three.
TEST(ReadRows, StopsWhenFull) {
    std::vector<float> frequencies(3);
    std::vector<complex_value> values(3);
    EXPECT_EQ(read_text("1 0 0\n2 0 0\n3 0 0\n4 0 0\n", frequencies, values), 3);
    EXPECT_EQ(frequencies[2], 3.0F);
}

// A double frequency keeps 0.1 at double precision and overflows only past the double range. The
// float imaginary part keeps the sign of -0.0000e+000.
TEST(ReadRows, FrequencyAsDouble) {
    std::vector<double> frequencies(2);
    std::vector<complex_value> values(2);
    EXPECT_EQ(read_text("  1.000000e-001 \t  2.5000e-001 \t -0.0000e+000 \r\n 1e400 1 1", frequencies, values), 2);
    EXPECT_EQ(frequencies[0], 0.1);
    EXPECT_EQ(values[0].re, 0.25F);
    EXPECT_TRUE(std::signbit(values[0].im));
    EXPECT_EQ(frequencies[1], std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace zelvane
