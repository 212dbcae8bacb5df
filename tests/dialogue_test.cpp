/*
 * Tests the console readers, the CR LF output and the load_table dialogue. read_word and
 * read_integer take answers from a memory_console and leave the rest of the input readable through
 * rest_of_input. show and put_crlf check that every line feed goes out as CR LF. The LoadTable
 * fixture writes its input files into a scratch directory and works from there. Each load() starts
 * a new console, while table_ is shared by all loads in one test; the reload test depends on that.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "driver/run.hpp"
#include "driver/text.hpp"
#include "spectrum/spectrum.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

using testing::memory_console;
using outcome = integer_answer::outcome;

// The next word of at most 64 bytes, or nothing at the end of input.
std::optional<std::string> next_word(memory_console& mc) {
    // The 64-byte limit is far above any word these tests read, so a cut word makes the test fail
    // instead of passing with a shortened name.
    auto word = read_word(mc.get(), 64);
    if (!word) return std::nullopt;
    EXPECT_FALSE(word->cut) << word->text;
    return word->text;
}

// CR, LF and tab all count as whitespace before a word, and the space after a word is left in the
// input.
TEST(ReadWord, SkipsWhitespaceAndLeavesTheRest) {
    memory_console mc("  \r\n\ta.txt  b.txt\n");
    EXPECT_EQ(next_word(mc), "a.txt");
    EXPECT_EQ(next_word(mc), "b.txt");
    EXPECT_EQ(next_word(mc), std::nullopt);
}

// UTF-8 bytes are copied as they are, and the reader stops at the space without using it up.
TEST(ReadWord, KeepsEveryNonSpaceByte) {
    memory_console mc("d\xc3\xa9j\xc3\xa0.txt 1");
    EXPECT_EQ(next_word(mc), "d\xc3\xa9j\xc3\xa0.txt");
    EXPECT_EQ(mc.rest_of_input(), " 1");
}

TEST(ReadWord, LongerWordIsUsedUpWholeAndCut) {
    // With a limit of 3, "abcd e" gives "abc" with cut set and leaves " e". The extra 'd' is used
    // up, so it never comes back as the next word. A NUL byte stays inside the word, so "a\0b" is
    // 3 bytes.
    const struct {
        std::string input;
        std::size_t longest;
        std::string text;
        bool cut;
        const char* rest;
    } cases[] = {
        {"abc d", 3, "abc", false, " d"},
        {"abcd e", 3, "abc", true, " e"},
        {"abcd", 0, "", true, ""},
        {std::string(100000, 'x') + "\n1", 4095, std::string(4095, 'x'), true, "\n1"},
        {std::string("a\0b c", 5), 8, std::string("a\0b", 3), false, " c"},
    };
    for (const auto& c : cases) {
        memory_console mc(c.input);
        const auto word = read_word(mc.get(), c.longest);
        ASSERT_TRUE(word.has_value()) << c.text;
        EXPECT_EQ(word->text, c.text);
        EXPECT_EQ(word->cut, c.cut) << c.text;
        EXPECT_EQ(mc.rest_of_input(), c.rest) << c.text;
    }
}

struct integer_case {
    const char* input;
    outcome kind;
    long long value;
    const char* rest;
};

// Like scanf's %d, "1e5" reads 1 and leaves "e5". A sign with no digit after it is still used up:
// "-x" leaves "x" and "- 1" leaves " 1". Input that is only whitespace counts as the end of input.
TEST(ReadInteger, LikeScanfD) {
    const integer_case cases[] = {
        {"1\n", outcome::number, 1, "\n"},
        {"  2x", outcome::number, 2, "x"},
        {"+2", outcome::number, 2, ""},
        {"-1 2", outcome::number, -1, " 2"},
        {"1e5", outcome::number, 1, "e5"},
        {"007", outcome::number, 7, ""},
        {"abc", outcome::not_a_number, 0, "abc"},
        {"-x", outcome::not_a_number, 0, "x"},
        {"- 1", outcome::not_a_number, 0, " 1"},
        {"", outcome::end_of_input, 0, ""},
        {" \n\r\t", outcome::end_of_input, 0, ""},
    };
    for (const integer_case& c : cases) {
        memory_console mc(c.input);
        const integer_answer answer = read_integer(mc.get());
        EXPECT_EQ(answer.kind, c.kind) << c.input;
        if (c.kind == outcome::number) {
            EXPECT_EQ(answer.value, c.value) << c.input;
        }
        EXPECT_EQ(mc.rest_of_input(), c.rest) << c.input;
    }
}

// Every digit of a number too large for the value is used up, and " 2" is left. Only value > 2 is
// checked, not the exact value.
TEST(ReadInteger, TooManyDigitsIsUsedUpWhole) {
    memory_console mc("99999999999999999999 2");
    const integer_answer answer = read_integer(mc.get());
    EXPECT_EQ(answer.kind, outcome::number);
    EXPECT_GT(answer.value, 2);
    EXPECT_EQ(mc.rest_of_input(), " 2");
}

// The line feed in a format string is converted as well: " n= %ld \n" with 12 gives " n= 12 \r\n".
TEST(Show, LineFeedsBecomeCrLf) {
    memory_console mc("");
    show(mc.get(), "\n\n a\n");
    show(mc.get(), " n= %ld \n", {12L});
    EXPECT_EQ(mc.output(), "\r\n\r\n a\r\n n= 12 \r\n");
}

// A writer that takes a given number of pieces and refuses the rest, as a
// terminal that goes away part of the way through a message.
TEST(PutCrLf, WritesLineFeedsAsCrLfAndStopsAtARefusal) {
    // A CR that is already there gets no special treatment, so "\r\n" becomes "\r\r\n". In
    // "a\nb\nc", allowing 2 pieces writes "a" and then "\r\n". The third piece is refused, so the
    // result is false.
    const struct {
        std::string_view text;
        int pieces_taken;
        std::string_view written;
        bool all_taken;
    } cases[] = {
        {"", 0, "", true},
        {"a\n\nb", 99, "a\r\n\r\nb", true},
        {"\r\n", 99, "\r\r\n", true},
        {"a\nb\nc", 2, "a\r\n", false},
        {"a\nb", 1, "a", false},
    };
    for (const auto& c : cases) {
        std::string written;
        int taken = 0;
        // Once the writer has taken pieces_taken pieces, it returns false and writes nothing more.
        const bool all = put_crlf(c.text, [&](std::string_view piece) {
            if (taken == c.pieces_taken) return false;
            ++taken;
            written.append(piece);
            return true;
        });
        EXPECT_EQ(written, c.written) << c.text;
        EXPECT_EQ(all, c.all_taken) << c.text;
    }
}

// load_table against files in a scratch directory.
class LoadTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The CR LF line ends check that the row reader treats CR as whitespace. single.txt has
        // one row at 2 Hz, and folder is a directory that can never open as an input.
        testing::write_file(dir_ / "half.txt", "0 1 0\r\n0.5 2 -1\r\n1.0 3 0.5\r\n");
        testing::write_file(dir_ / "empty.txt", "");
        testing::write_file(dir_ / "single.txt", "2 1 1\n");
        std::filesystem::create_directory(dir_ / "folder");
    }

    // Runs the dialogue for `which` on `answers`; returns whether it succeeded.
    bool load(std::string_view answers, which_table which = which_table::input_transform) {
        // Each load gets a new console, so output() shows only the text of this dialogue.
        mc_ = std::make_unique<memory_console>(answers);
        return load_table(mc_->get(), table_, which);
    }
    std::string output() { return mc_->output(); }

    testing::scratch_dir dir_;
    // Declared after dir_, so it is built once the scratch directory exists, and bare names such
    // as "half.txt" open from there.
    testing::working_directory cwd_{dir_.path()};
    std::unique_ptr<memory_console> mc_;
    spectrum_table table_;
};

constexpr const char* kind_question =
    "\r\n\r\n Enter the Fourier transform type \r\n"
    " 1 = half-sided (extends only to the Nyquist frequency) \r\n"
    " 2 = full-sided (extends to twice the Nyquist frequency) \r\n";

TEST_F(LoadTable, HalfSidedInputTransform) {
    ASSERT_TRUE(load("half.txt\n1\n"));
    // The report pads 0.5 to 12 characters with %12.4g. frequencies[3] is past the 3 rows and
    // stays 0.
    EXPECT_EQ(output(), std::string("\r\n Enter the input Fourier transform filename. \r\n"
                                    " File: half.txt opened. \r\n") +
                            kind_question + "\r\n delta_f1 =          0.5   last1 = 3 \r\n");
    EXPECT_EQ(table_.count, 3);
    EXPECT_EQ(table_.kind, transform_kind::half_sided);
    EXPECT_EQ(table_.spacing, 0.5);
    EXPECT_EQ(table_.values[1].im, -1.0F);
    EXPECT_EQ(table_.frequencies[3], 0.0F);
}

TEST_F(LoadTable, TransferFunctionTexts) {
    // A space between the answers works just as well as a line break. The transfer function's
    // report has no space before its line break.
    ASSERT_TRUE(load("half.txt 2", which_table::transfer_function));
    EXPECT_EQ(output(), std::string("\r\n\r\n\r\n Enter the transfer function filename. \r\n"
                                    " File: half.txt opened. \r\n") +
                            kind_question + "\r\n delta_f2 =          0.5   last2 = 3\r\n");
    EXPECT_EQ(table_.kind, transform_kind::full_sided);
}

// "3 0 2" asks 3 times. A number too large to fit is still a number, just not 1 or 2. "extra" and
// "abc" are each used up as one word, so the next word answers the question.
TEST_F(LoadTable, KindAskedUntilOneOrTwo) {
    const struct {
        const char* answers;
        int questions;
        transform_kind kind;
    } cases[] = {
        {"half.txt 3 0 2", 3, transform_kind::full_sided},
        {"half.txt abc 1", 2, transform_kind::half_sided},
        {"half.txt -1 99999999999999999999 2", 3, transform_kind::full_sided},
        {"half.txt 2x", 1, transform_kind::full_sided},
        {"half.txt extra 1", 2, transform_kind::half_sided},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(c.answers)) << c.answers;
        const std::string shown = output();
        int questions = 0;
        // Each match of the kind prompt counts as one question asked.
        for (auto at = shown.find("Enter the Fourier"); at != std::string::npos;
             at = shown.find("Enter the Fourier", at + 1))
            ++questions;
        EXPECT_EQ(questions, c.questions) << c.answers;
        EXPECT_EQ(table_.kind, c.kind) << c.answers;
    }
}

TEST_F(LoadTable, AnswerLeftForTheNextQuestion) {
    // After 1 is read, "e5" stays in the input for whatever asks next.
    ASSERT_TRUE(load("half.txt 1e5"));
    EXPECT_EQ(table_.kind, transform_kind::half_sided);
    EXPECT_EQ(mc_->rest_of_input(), "e5");
}

TEST_F(LoadTable, UnopenableNamesAreAskedAgain) {
    // Neither a missing file nor a directory opens, and each one brings the name prompt back.
    ASSERT_TRUE(load("missing.txt folder half.txt 1"));
    const std::string shown = output();
    const std::string prompt = "\r\n Enter the input Fourier transform filename. \r\n";
    EXPECT_TRUE(shown.starts_with(prompt + " Failed to open file: missing.txt \r\n" + prompt +
                                  " Failed to open file: folder \r\n" + prompt + " File: half.txt opened. \r\n"))
        << shown;
    EXPECT_EQ(table_.count, 3);
}

// A name holding a NUL byte, and one longer than the system's path limit,
// can never open: each is used up and refused, the first shown as "%s"
// shows it (up to the NUL byte), the second cut to the limit.
TEST_F(LoadTable, NamesThatCanNeverOpenAreAskedAgain) {
    const std::string too_long(PATH_MAX + 10, 'n');
    // These 11 bytes are "half.txt", a NUL, "x" and a space. The name is shown only up to the NUL,
    // and the long name is shown as its first PATH_MAX - 1 bytes.
    ASSERT_TRUE(load(std::string("half.txt\0x ", 11) + too_long + " half.txt 1"));
    const std::string prompt = "\r\n Enter the input Fourier transform filename. \r\n";
    EXPECT_TRUE(output().starts_with(prompt + " Failed to open file: half.txt \r\n" + prompt +
                                     " Failed to open file: " + too_long.substr(0, PATH_MAX - 1) + " \r\n" + prompt +
                                     " File: half.txt opened. \r\n"))
        << output().substr(0, 200);
}

#ifndef _WIN32
TEST_F(LoadTable, FailedReadOfStandardInputEndsTheDialogue) {
    // The directory "." is opened as standard input, and its first read is expected to fail.
    // Output goes to a temporary file so it can be read back.
    console con{std::fopen(".", "rb"), std::tmpfile()};
    ASSERT_NE(con.in, nullptr);
    EXPECT_FALSE(load_table(con, table_, which_table::input_transform));
    EXPECT_TRUE(input_failed(con));
    std::rewind(con.out);
    // Reads back up to 256 bytes of the output. Only its end is checked.
    std::string shown(256, '\0');
    shown.resize(std::fread(shown.data(), 1, shown.size(), con.out));
    EXPECT_TRUE(shown.ends_with(" Failed to read file: standard input \r\n")) << shown;
    std::fclose(con.in);
    std::fclose(con.out);
}
#endif

TEST_F(LoadTable, InputEndingStopsTheDialogue) {
    // Input ends at a different point in each case: before any name, after a refused name, before
    // the kind, after an answer that is no number, and after a refused 3 followed by a sign
    // standing alone.
    for (const char* answers : {"", "  \n", "missing.txt", "half.txt", "half.txt abc", "half.txt 3 -"}) {
        EXPECT_FALSE(load(answers)) << answers;
        EXPECT_TRUE(output().ends_with("\r\n Input ended before every answer was given. \r\n")) << answers;
    }
}

TEST_F(LoadTable, ReportEdgeCases) {
    ASSERT_TRUE(load("empty.txt 1"));
    // The empty file gives 0 - 0 = 0. The single row gives 0 - 2 = -2, because frequencies[1] is
    // still zero.
    EXPECT_TRUE(output().ends_with("\r\n delta_f1 =            0   last1 = 0 \r\n"));
    ASSERT_TRUE(load("single.txt 1"));
    EXPECT_TRUE(output().ends_with("\r\n delta_f1 =           -2   last1 = 1 \r\n"));
    EXPECT_EQ(table_.values[0].re, 1.0F);
    // A frequency beyond the float range is an infinity, and so is the spacing.
    testing::write_file(dir_ / "huge.txt", "1e39 1 0\n");
    // 1e39 is beyond the float range and reads as +infinity, so the spacing 0 - inf is -infinity.
    // This formatter prints it as "-1.#INF".
    ASSERT_TRUE(load("huge.txt 1"));
    EXPECT_TRUE(output().ends_with("\r\n delta_f1 =      -1.#INF   last1 = 1 \r\n"));
}

TEST_F(LoadTable, ReloadClearsEarlierRows) {
    ASSERT_TRUE(load("half.txt 1"));
    // The second load uses the same table_. The fill in load_table clears the rows left by
    // half.txt, so entries 1 and 2 read 0.
    ASSERT_TRUE(load("single.txt 1"));
    EXPECT_EQ(table_.count, 1);
    EXPECT_EQ(table_.frequencies[1], 0.0F);
    EXPECT_EQ(table_.values[2].re, 0.0F);
}

TEST_F(LoadTable, SpacingOfTenMicrohertz) {
    testing::write_file(dir_ / "fine.txt", "0 0 0\n0.00001 0 0\n");
    ASSERT_TRUE(load("fine.txt 1"));
    // The %12.4g report prints 0.00001 with a three-digit exponent.
    EXPECT_TRUE(output().ends_with("\r\n delta_f1 =       1e-005   last1 = 2 \r\n"));
}

TEST_F(LoadTable, StopsAtCapacity) {
    // The file has one row more than the table can hold. Reading stops at capacity, so the last
    // frequency stored is 99999 and the extra slot stays 0.
    testing::write_file(dir_ / "long.txt", testing::rows_up_to(table_capacity + 1));
    ASSERT_TRUE(load("long.txt 1"));
    EXPECT_EQ(table_.count, table_capacity);
    EXPECT_EQ(table_.frequencies[table_capacity - 1], 99999.0F);
    EXPECT_EQ(table_.frequencies[table_capacity], 0.0F);
    EXPECT_TRUE(output().ends_with("last1 = 100000 \r\n"));
}

}  // namespace
}  // namespace zelvane
