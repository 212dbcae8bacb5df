// Output files: claims against the run's inputs, its other outputs and
// other runs, and rows that reach the file whole.
#include "driver/text_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "tests/support.hpp"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto never = std::chrono::hours(24);

class OutputClaims : public ::testing::Test {
protected:
    // The input `name`, as the dialogue takes it from the open file.
    opened_input input(const char* name) {
        std::FILE* file = std::fopen(name, "rb");
        EXPECT_NE(file, nullptr) << name;
        const auto opened = file != nullptr ? input_facts(file, name) : std::nullopt;
        if (file != nullptr) std::fclose(file);
        EXPECT_TRUE(opened.has_value()) << name;
        return opened.value_or(opened_input{});
    }

    testing::scratch_dir dir_;
    testing::working_directory cwd_{dir_.path()};
};

TEST_F(OutputClaims, RefuseAnInputUnderAnotherName) {
    const struct {
        const char* name;
        void (*link)(const fs::path& input, const fs::path& output);
    } cases[] = {
        {"hard link", [](const fs::path& i, const fs::path& o) { fs::create_hard_link(i, o); }},
#ifndef _WIN32
        {"symbolic link", [](const fs::path& i, const fs::path& o) { fs::create_symlink(i, o); }},
#endif
    };
    for (const auto& c : cases) {
        testing::write_file("a.txt", "0 1 0\n");
        c.link("a.txt", "fourier_response.txt");
        output_claims claims({input("a.txt")}, {});

        const auto ahead = claims.first_refused({"fourier_response.txt"});
        ASSERT_TRUE(ahead.has_value()) << c.name;
        EXPECT_EQ(ahead->name, "fourier_response.txt");
        EXPECT_EQ(ahead->reason, "it is an input of this run");

        text_file output(claims, "fourier_response.txt", never);
        EXPECT_FALSE(output.is_open()) << c.name;
        EXPECT_EQ(output.error_text(), "it is an input of this run");
        EXPECT_EQ(testing::read_file("a.txt"), "0 1 0\n") << c.name;
        fs::remove("fourier_response.txt");
    }
}

#ifndef _WIN32
// What the name leads to changes while the output is claimed, as another
// process could change it: the file that the open reached is judged, so an
// input reached that way is never emptied, and a file the name no longer
// leads to is not taken for the output.
TEST_F(OutputClaims, JudgeTheFileOpenedNotTheName) {
    const auto becomes_plain = [](const std::string& name) {
        fs::remove(name);
        testing::write_file(name, "plain\n");
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> before_open;
        std::function<void(const std::string&)> after_open;
        const char* reason;
    } cases[] = {
        {"a link to the input at the open only",
         [](const std::string& name) {
             fs::remove(name);
             fs::create_symlink("a.txt", name);
         },
         becomes_plain, "it is an input of this run"},
        {"another file after the open", {}, becomes_plain, "it was replaced while it was being opened"},
    };
    for (const auto& c : cases) {
        testing::write_file("a.txt", "0 1 0\n");
        testing::write_file("fourier_response.txt", "older\n");
        output_claims claims({input("a.txt")}, {});
        claims.before_open = c.before_open;
        claims.after_open = c.after_open;
        const auto refused = claims.claim({"fourier_response.txt"}, "fourier_response.txt");
        ASSERT_TRUE(refused.has_value()) << c.name;
        EXPECT_EQ(refused->name, "fourier_response.txt");
        EXPECT_EQ(refused->reason, c.reason) << c.name;
        EXPECT_EQ(testing::read_file("a.txt"), "0 1 0\n") << c.name;
        EXPECT_FALSE(claims.claimed_identity("fourier_response.txt").has_value()) << c.name;
    }
}

// An input reached through a symbolic link to the output, rather than by
// the output's own name, is refused as well.
TEST_F(OutputClaims, RefuseAnInputReachedThroughALinkToTheOutput) {
    testing::write_file("fourier_response.txt", "0 1 0\n");
    fs::create_symlink("fourier_response.txt", "link.txt");
    output_claims claims({input("link.txt")}, {});
    const auto refused = claims.claim({"fourier_response.txt"}, "fourier_response.txt");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason, "it is an input of this run");
    EXPECT_EQ(testing::read_file("fourier_response.txt"), "0 1 0\n");
}
#endif

// All outputs are claimed before any is emptied: one that cannot be had
// leaves the others as they were.
TEST_F(OutputClaims, ClaimAllBeforeEmptyingAny) {
    testing::write_file("fourier_response.txt", "older\r\n");
    testing::write_file("inv_fourier.out", "older\r\n");
    fs::create_directory("real_inv.out");
    output_claims claims({}, {});
    const auto refused =
        claims.claim({"fourier_response.txt", "inv_fourier.out", "real_inv.out"}, "fourier_response.txt");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->name, "real_inv.out");
    EXPECT_EQ(testing::read_file("fourier_response.txt"), "older\r\n");
    EXPECT_EQ(testing::read_file("inv_fourier.out"), "older\r\n");
}

// An earlier response read back as an input under its own name has been
// read whole; the new response replaces it.
TEST_F(OutputClaims, ReplaceAnInputReadUnderTheOutputsOwnName) {
    testing::write_file("fourier_response.txt", "older\r\n");
    output_claims claims({input("fourier_response.txt")}, {});
    EXPECT_FALSE(claims.first_refused({"fourier_response.txt"}).has_value());
    text_file output(claims, "fourier_response.txt", never);
    ASSERT_TRUE(output.is_open()) << output.error_text();
    EXPECT_EQ(testing::read_file("fourier_response.txt"), "");
    output.write("new\n");
    EXPECT_TRUE(output.close());
    EXPECT_EQ(testing::read_file("fourier_response.txt"), "new\r\n");
}

TEST_F(OutputClaims, RefuseOneFileUnderTwoOutputNames) {
    testing::write_file("inv_fourier.out", "older\r\n");
    fs::create_hard_link("inv_fourier.out", "real_inv.out");
    output_claims claims({}, {});

    const auto ahead = claims.first_refused({"fourier_response.txt", "inv_fourier.out", "real_inv.out"});
    ASSERT_TRUE(ahead.has_value());
    EXPECT_EQ(ahead->name, "real_inv.out");
    EXPECT_EQ(ahead->reason, "it is the same file as inv_fourier.out");

    text_file first(claims, "inv_fourier.out", never);
    ASSERT_TRUE(first.is_open());
    text_file second(claims, "real_inv.out", never);
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(second.error_text(), "it is the same file as inv_fourier.out");
}

// The file a standard stream is: the console's text goes into it, or the
// answers came from it. Refused before anything is emptied, by name or
// through a link, and the refusal says which stream it is.
TEST_F(OutputClaims, RefuseTheFileAStandardStreamIs) {
    const struct {
        const char* stream;
        std::optional<file_identity> standard_files::*member;
        const char* reason;
        bool is_standard_output;
    } cases[] = {
        {"output", &standard_files::output, "it is the standard output of this run", true},
        {"error", &standard_files::error, "it is the standard error of this run", false},
        {"input", &standard_files::input, "it is the standard input of this run", false},
    };
    for (const auto& c : cases) {
        for (const bool through_a_link : {false, true}) {
            testing::scratch_dir dir;
            testing::working_directory cwd(dir.path());
            testing::write_file("log.txt", "transcript\r\n");
            if (through_a_link) {
#ifdef _WIN32
                continue;
#else
                fs::create_symlink("log.txt", "real_inv.out");
#endif
            } else {
                fs::rename("log.txt", "real_inv.out");
            }
            standard_files streams;
            streams.*c.member = facts_of(std::string("real_inv.out"))->identity;
            output_claims claims({}, streams);
            const auto ahead = claims.first_refused({"fourier_response.txt", "inv_fourier.out", "real_inv.out"});
            ASSERT_TRUE(ahead.has_value()) << c.stream;
            EXPECT_EQ(ahead->reason, c.reason);
            const auto refused =
                claims.claim({"fourier_response.txt", "inv_fourier.out", "real_inv.out"}, "fourier_response.txt");
            ASSERT_TRUE(refused.has_value()) << c.stream;
            EXPECT_EQ(refused->name, "real_inv.out");
            EXPECT_EQ(refused->reason, c.reason);
            EXPECT_EQ(refused->is_standard_output, c.is_standard_output) << c.stream;
            EXPECT_EQ(testing::read_file("real_inv.out"), "transcript\r\n") << c.stream;
            EXPECT_FALSE(fs::exists("fourier_response.txt")) << c.stream;
        }
    }
}

// The output's own name is its entry in its folder, however the folder is
// spelled: an earlier response read back under any such name is replaced.
TEST_F(OutputClaims, OwnNameHoweverTheFolderIsSpelled) {
    fs::create_directory("sub");
    std::vector<std::string> spellings = {"fourier_response.txt", "./fourier_response.txt", ".//fourier_response.txt",
                                          "sub/../fourier_response.txt",
                                          (fs::current_path() / "fourier_response.txt").string()};
#ifndef _WIN32
    fs::create_directory_symlink(".", "here");
    spellings.emplace_back("here/fourier_response.txt");
#endif
    for (const std::string& spelling : spellings) {
        testing::write_file("fourier_response.txt", "older\r\n");
        output_claims claims({input(spelling.c_str())}, {});
        EXPECT_FALSE(claims.first_refused({"fourier_response.txt"}).has_value()) << spelling;
        text_file output(claims, "fourier_response.txt", never);
        EXPECT_TRUE(output.is_open()) << spelling << ": " << output.error_text();
        EXPECT_EQ(testing::read_file("fourier_response.txt"), "") << spelling;
    }
}

// Another run's claims hold the lock from the claim to the run's end, also
// after the file itself is closed.
TEST_F(OutputClaims, LockHeldUntilTheRunEnds) {
    {
        output_claims first_run({}, {});
        text_file written(first_run, "fourier_response.txt", never);
        ASSERT_TRUE(written.is_open());
        written.write("first\n");
        ASSERT_TRUE(written.close());

        output_claims second_run({}, {});
        text_file refused(second_run, "fourier_response.txt", never);
        EXPECT_FALSE(refused.is_open());
        EXPECT_EQ(refused.error_text(), "another run is writing it");
        EXPECT_EQ(testing::read_file("fourier_response.txt"), "first\r\n");
    }
    output_claims later_run({}, {});
    text_file replaced(later_run, "fourier_response.txt", never);
    EXPECT_TRUE(replaced.is_open()) << replaced.error_text();
}

class TextFile : public OutputClaims {};

// A row of 27 bytes on disk, CR LF included.
constexpr std::string_view row = "1.00000e+000 2.0000e+000 \n";
constexpr std::uintmax_t row_bytes = 27;

TEST_F(TextFile, RowsReachTheFileWhole) {
    output_claims claims({}, {});
    text_file rows(claims, "real_inv.out", never);
    ASSERT_TRUE(rows.is_open());
    bool reached = false;
    for (int i = 0; i < 5000; ++i) {
        rows.write(row);
        const auto size = fs::file_size("real_inv.out");
        ASSERT_EQ(size % row_bytes, 0U) << "after row " << i;
        reached = reached || size > 0;
    }
    EXPECT_TRUE(reached) << "a full block waits for nothing";
    ASSERT_TRUE(rows.close());
    EXPECT_EQ(fs::file_size("real_inv.out"), 5000 * row_bytes);
}

TEST_F(TextFile, RowsReachTheFileByTheInterval) {
    output_claims claims({}, {});
    text_file rows(claims, "real_inv.out", 0s);
    ASSERT_TRUE(rows.is_open());
    for (std::uintmax_t i = 1; i <= 3; ++i) {
        rows.write(row);
        EXPECT_EQ(fs::file_size("real_inv.out"), i * row_bytes);
    }
}

#ifndef _WIN32
// A write that fails part of the way leaves the file as it was before the
// block: a limit on the file's size stands in for a full disk.
TEST_F(TextFile, FailedWriteLeavesWholeRows) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{100000, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        output_claims claims({}, {});
        text_file rows(claims, "real_inv.out", never);
        ASSERT_TRUE(rows.is_open());
        for (int i = 0; i < 10000; ++i) rows.write(row);
        EXPECT_FALSE(rows.close());
        EXPECT_EQ(rows.error_text(), "File too large");
    }
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(fs::file_size("real_inv.out") % row_bytes, 0U);
    EXPECT_GT(fs::file_size("real_inv.out"), 0U);
}
#endif

}  // namespace
}  // namespace zelvane
