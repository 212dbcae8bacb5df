// Helpers shared by the tests: files, scratch directories, in-memory consoles,
// small input tables and the recorded runs under fixtures/runs. Running the
// built program is tests/launch.hpp.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/console.hpp"

namespace zelvane::testing {

// Bit for bit, with every not-a-number alike: how a sine or cosine is
// compared with its correctly rounded value.
inline bool same_bits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Every regular file in `dir`, by name, byte for byte.
std::map<std::string, std::string> regular_files_in(const std::filesystem::path& dir);

// A table of three rows, 0 to 2 Hz, that serves as either input.
inline constexpr const char* small_table = "0 1 0\n1 2 0\n2 3 0\n";

// The small table as both inputs, a.txt and b.txt, in `dir`: a run that
// answers "a.txt 1 b.txt 1" completes.
void write_small_inputs(const std::filesystem::path& dir);

// A table of `count` rows "i 1 0", i = 0, 1, ...: 3 gives "0 1 0\n1 1 0\n2 1 0\n".
std::string rows_up_to(int count);

// The three files a run writes, in the order it writes them.
inline const std::vector<std::string> output_names = {"fourier_response.txt", "inv_fourier.out", "real_inv.out"};

// A recorded run: a folder under fixtures/runs holds the input files and
// the answers, and under expected/ the standard output, the exit status and
// every output file the run must leave.
struct recorded_run {
    std::filesystem::path expected;             // the folder expected/
    std::string answers;                        // standard input
    std::map<std::string, std::string> inputs;  // the input files, by name
};

// The recorded run `name`, its input files written into `dir`.
recorded_run set_up_recorded_run(const std::string& name, const std::filesystem::path& dir);

// A fresh directory of its own for one test, removed with everything in it
// when the test ends. The program's output names are fixed, so tests that
// run it must not share a directory.
class scratch_dir {
public:
    scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    ~scratch_dir();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A console whose input is `answers` and whose output is collected.
class memory_console {
public:
    explicit memory_console(std::string_view answers);
    memory_console(const memory_console&) = delete;
    memory_console& operator=(const memory_console&) = delete;
    ~memory_console();
    console& get() { return con_; }
    // Everything shown so far, CR LF and all.
    std::string output() const;
    // The input not yet read.
    std::string rest_of_input() const;

private:
    console con_;
};

// Runs `body` with the working directory set to `dir`, then goes back.
class working_directory {
public:
    explicit working_directory(const std::filesystem::path& dir);
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;
    ~working_directory();

private:
    std::filesystem::path previous_;
};

}  // namespace zelvane::testing
