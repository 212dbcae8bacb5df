// Output files: claims against the run's inputs, its other outputs and
// other runs, and rows that reach the file whole.
#include "driver/text_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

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
    // The identity of `name`, as the dialogue takes it from the open input.
    file_identity input(const char* name) {
        std::FILE* file = std::fopen(name, "rb");
        EXPECT_NE(file, nullptr) << name;
        const auto identity = file != nullptr ? identity_of(file) : std::nullopt;
        if (file != nullptr) std::fclose(file);
        EXPECT_TRUE(identity.has_value()) << name;
        return identity.value_or(file_identity{});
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
        output_claims claims({input("a.txt")});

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

// An earlier response read back as an input under its own name has been
// read whole; the new response replaces it.
TEST_F(OutputClaims, ReplaceAnInputReadUnderTheOutputsOwnName) {
    testing::write_file("fourier_response.txt", "older\r\n");
    output_claims claims({input("fourier_response.txt")});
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
    output_claims claims({});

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

// Another run's claims hold the lock from the claim to the run's end, also
// after the file itself is closed.
TEST_F(OutputClaims, LockHeldUntilTheRunEnds) {
    {
        output_claims first_run({});
        text_file written(first_run, "fourier_response.txt", never);
        ASSERT_TRUE(written.is_open());
        written.write("first\n");
        ASSERT_TRUE(written.close());

        output_claims second_run({});
        text_file refused(second_run, "fourier_response.txt", never);
        EXPECT_FALSE(refused.is_open());
        EXPECT_EQ(refused.error_text(), "another run is writing it");
        EXPECT_EQ(testing::read_file("fourier_response.txt"), "first\r\n");
    }
    output_claims later_run({});
    text_file replaced(later_run, "fourier_response.txt", never);
    EXPECT_TRUE(replaced.is_open()) << replaced.error_text();
}

class TextFile : public OutputClaims {};

// A row of 27 bytes on disk, CR LF included.
constexpr std::string_view row = "1.00000e+000 2.0000e+000 \n";
constexpr std::uintmax_t row_bytes = 27;

TEST_F(TextFile, RowsReachTheFileWhole) {
    output_claims claims({});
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
    output_claims claims({});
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
        output_claims claims({});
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
