// The built program as a process among others: two runs in one folder, a
// run killed midway, memory that input cannot grow and memory that runs
// out, permissions, the command line, and the harness that starts it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/launch.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::rows_up_to;
using testing::small_table;
using testing::write_file;
using testing::write_small_inputs;

// Two runs in one folder. The first is held while it writes its time
// history into a pipe that nobody reads; meanwhile the second refuses
// before it empties any file, and the first then completes untouched.
TEST(Process, SecondRunInOneFolderRefuses) {
    const auto inputs = [](const fs::path& d) {
        // A time history of 2,998 rows: more than a pipe holds.
        write_file(d / "a.txt", rows_up_to(1500));
        write_file(d / "b.txt", small_table);
        write_file(d / "c.txt", "0 5 0\n1 6 0\n2 7 0\n");
    };
    testing::scratch_dir alone;
    inputs(alone.path());
    ASSERT_EQ(testing::launch_in(alone.path(), "a.txt 1 b.txt 1").exit_status, 1);

    testing::scratch_dir dir;
    inputs(dir.path());
    ASSERT_EQ(mkfifo((dir / "inv_fourier.out").c_str(), 0644), 0);
    const int pipe_end = open((dir / "inv_fourier.out").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe_end, 0);

    // Neither run may hang the test: each is ended by an alarm at the latest.
    testing::launch_result first;
    std::atomic<bool> first_done{false};
    std::thread first_run([&] {
        first = testing::launch_in(dir.path(), "a.txt 1 b.txt 1", {.time_limit_seconds = 120, .label = ".first"});
        first_done = true;
    });
    // The first run has claimed its outputs once its rows fill the pipe.
    int queued = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         queued < 32768 && !first_done && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(5)))
        ioctl(pipe_end, FIONREAD, &queued);
    EXPECT_GE(queued, 32768);
    const std::string response = read_file(dir / "fourier_response.txt");

    const testing::launch_result second =
        testing::launch_in(dir.path(), "c.txt 1 b.txt 1", {.time_limit_seconds = 60, .label = ".second"});
    EXPECT_EQ(second.exit_status, 2);
    EXPECT_NE(second.output.find("\r\n Cannot write fourier_response.txt: another run is writing it \r\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(read_file(dir / "fourier_response.txt"), response);

    std::string history;
    for (;;) {
        char buffer[65536];
        const ssize_t got = read(pipe_end, buffer, sizeof buffer);
        if (got > 0) {
            history.append(buffer, static_cast<std::size_t>(got));
        } else if (first_done) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    first_run.join();
    close(pipe_end);
    EXPECT_EQ(first.exit_status, 1) << "signal " << first.signal;
    EXPECT_EQ(read_file(dir / "fourier_response.txt"), read_file(alone / "fourier_response.txt"));
    EXPECT_EQ(history, read_file(alone / "inv_fourier.out"));
    EXPECT_EQ(read_file(dir / "real_inv.out"), read_file(alone / "real_inv.out"));
}

// Killed in the middle of a long inverse (the largest response, 100,000
// rows), a run leaves both time histories ending after a whole row, and rows
// have reached them while the sums ran.
TEST(Process, KilledRunLeavesWholeRows) {
    testing::scratch_dir dir;
    write_file(dir / "a.txt", rows_up_to(50001));
    write_file(dir / "b.txt", small_table);
    testing::launch how;
    how.while_running = [&dir](pid_t program) {
        const auto has_rows = [&dir](const char* name) {
            std::error_code missing;
            const auto size = fs::file_size(dir / name, missing);
            return !missing && size > 0;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline &&
               !(has_rows("inv_fourier.out") && has_rows("real_inv.out")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(program, SIGKILL);
    };
    const testing::launch_result run = testing::launch_in(dir.path(), "a.txt 1 b.txt 1", how);
    ASSERT_EQ(run.signal, SIGKILL) << "the run ended by itself: " << run.exit_status;
    for (const char* name : {"inv_fourier.out", "real_inv.out"}) {
        const std::string rows = read_file(dir / name);
        EXPECT_FALSE(rows.empty()) << name;
        EXPECT_TRUE(rows.ends_with("\r\n"))
            << name << " ends with: " << rows.substr(rows.size() - std::min<std::size_t>(rows.size(), 40));
        EXPECT_TRUE(rows.starts_with("0.00000e+000 ")) << name;
    }
}

// Writes `head`, `count` copies of `filler`, into the pipe `fd` in blocks.
void feed(int fd, std::string_view head, std::size_t count, char filler) {
    const auto put = [fd](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = write(fd, bytes.data(), bytes.size());
            if (written <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    };
    put(head);
    const std::string block(1 << 16, filler);
    for (std::size_t left = count; left > 0; left -= std::min(left, block.size()))
        put(std::string_view(block).substr(0, std::min(left, block.size())));
}

// Endless or huge input, where memory once grew with the input. A number of
// 40 MB in a table is fed through a pipe that stays open once the bytes are
// in, so the program waits for more while its peak is read. A name of 40 MB
// and standard input from /dev/zero (one endless word of NUL bytes) end the
// dialogue at the bound on input without an answer.
TEST(Process, MemoryStaysBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory hides the program's";
#endif
    constexpr long bound_kb = 32L * 1024;
    constexpr std::size_t huge = 40 << 20;
    {
        SCOPED_TRACE("number");
        testing::scratch_dir dir;
        write_file(dir / "b.txt", small_table);
        ASSERT_EQ(mkfifo((dir / "a.txt").c_str(), 0644), 0);
        testing::launch how;
        testing::process_view seen;
        how.while_running = [&](pid_t program) {
            const int fd = open((dir / "a.txt").c_str(), O_WRONLY);
            if (fd < 0) return;
            feed(fd, "1", huge, '1');
            // Every byte taken, and the program waiting for the next.
            int queued = 1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((queued > 0 || testing::view_of(program).state != 'S') &&
                   std::chrono::steady_clock::now() < deadline) {
                ioctl(fd, FIONREAD, &queued);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            seen = testing::view_of(program);
            feed(fd, " 1 0\n", 0, ' ');
            close(fd);
        };
        const testing::launch_result run = testing::launch_in(dir.path(), "a.txt 1 b.txt 1", how);
        EXPECT_EQ(run.exit_status, 1);
        if (seen.peak_kb == 0) GTEST_SKIP() << "/proc does not show the program's memory";
        EXPECT_LT(seen.peak_kb, bound_kb);
    }

    const struct {
        const char* name;
        std::string answers;
        std::function<bool()> adjust;
    } endless[] = {
        {"name", std::string(huge, 'x'), {}},
        {"/dev/zero", "", testing::descriptor_on(STDIN_FILENO, "/dev/zero", O_RDONLY)},
    };
    for (const auto& c : endless) {
        SCOPED_TRACE(c.name);
        testing::scratch_dir dir;
        write_small_inputs(dir.path());
        testing::launch how{.adjust = c.adjust, .time_limit_seconds = 120};
        // The program's own peak, as last seen before it ended: the peak the
        // system reports at the end would count this process's memory, which
        // the program shared before its exec. A run over before it was seen
        // once (a loaded machine) is run again.
        long peak_kb = 0;
        how.while_running = [&peak_kb](pid_t program) {
            for (testing::process_view seen = testing::view_of(program); seen.state != 'Z' && seen.state != '?';
                 seen = testing::view_of(program)) {
                peak_kb = std::max(peak_kb, seen.peak_kb);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        for (int attempt = 0; attempt < 10 && peak_kb == 0; ++attempt) {
            const testing::launch_result run = testing::launch_in(dir.path(), c.answers, how);
            EXPECT_EQ(run.exit_status, 2);
            EXPECT_TRUE(run.output.ends_with("\r\n The dialogue ends: 1048576 bytes of input held no answer. \r\n"))
                << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 200));
        }
        if (peak_kb == 0) GTEST_SKIP() << "/proc does not show the program's memory";
        EXPECT_LT(peak_kb, bound_kb);
    }
}

// Memory that runs out, under every limit on the address space from the
// smallest the program starts under to the smallest it completes under: the
// program says so and ends with status 2, and never dies of it.
TEST(Process, OutOfMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs far more address space than any limit here";
#endif
    const std::string message = "\r\n Not enough memory to go on. \r\n";
    int out_of_memory = 0;
    bool completed = false;
    for (rlim_t limit = 1 << 20; !completed && limit < (rlim_t{1} << 30); limit += 256 << 10) {
        testing::scratch_dir dir;
        write_small_inputs(dir.path());
        const testing::launch how{.adjust = [limit] {
            const rlimit space{limit, limit};
            return setrlimit(RLIMIT_AS, &space) == 0;
        }};
        testing::launch_result run;
        try {
            run = testing::launch_in(dir.path(), "a.txt 1 b.txt 1", how);
        } catch (const testing::start_failure&) {
            continue;  // too little to exec the program at all
        }
        if (run.exit_status == 127) continue;  // too little for the loader
        ASSERT_EQ(run.signal, 0) << "limit " << limit;
        completed = run.exit_status == 1;
        if (completed) break;
        EXPECT_EQ(run.exit_status, 2) << "limit " << limit;
        EXPECT_TRUE(run.output.ends_with(message)) << "limit " << limit << ": " << run.output;
        ++out_of_memory;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(out_of_memory, 0);
}

// The response cannot be replaced, and an older one is still there: the run
// must stop rather than compute time histories from the older response.
TEST(Process, OlderResponseIsNeverReadBack) {
    testing::scratch_dir dir;
    write_small_inputs(dir.path());
    const std::string older = "  0.000000e+000 \t  9.0000e+000 \t  0.0000e+000 \r\n";
    write_file(dir / "fourier_response.txt", older);
    write_file(dir / "inv_fourier.out", "older\r\n");
    write_file(dir / "real_inv.out", "older\r\n");
    fs::permissions(dir / "fourier_response.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);

    const testing::launch_result run =
        testing::launch_in(dir.path(), "a.txt 1 b.txt 1", {.user = testing::run_as::unprivileged});

    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.output.find("\r\n Cannot write fourier_response.txt: Permission denied \r\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(" n= "), std::string::npos);
    EXPECT_EQ(read_file(dir / "fourier_response.txt"), older);
    EXPECT_EQ(read_file(dir / "inv_fourier.out"), "older\r\n");
    EXPECT_EQ(read_file(dir / "real_inv.out"), "older\r\n");
}

// The command line: "--help" and "--version", each alone, answer and exit 0
// with no file read or written; every other command line runs the dialogue
// exactly as a run without arguments does.
TEST(CommandLine, OnlyTheTwoOptionsAlone) {
    const std::string dialogue = read_file(fs::path(ZELVANE_FIXTURES) / "runs" / "half_sided" / "expected" / "stdout");
    const std::vector<std::string> usage = {"Usage: zelvane\r\n",
                                            "fourier_response.txt",
                                            "inv_fourier.out",
                                            "real_inv.out",
                                            "Exit status: 1 ",
                                            " 2 ",
                                            "0 for --help and --version",
                                            "man zelvane\r\n"};
    const struct {
        std::vector<std::string> arguments;
        int exit_status;
        std::string output;              // the whole of standard output, when given
        std::vector<std::string> shown;  // else texts it must hold, in order
    } cases[] = {
        {{"--help"}, 0, "", usage},
        {{"--version"}, 0, "zelvane " ZELVANE_VERSION "\r\n", {}},
        {{"--helpx"}, 1, dialogue, {}},                 // not quite an option
        {{"x"}, 1, dialogue, {}},                       // any word, as always
        {{"--help", "x"}, 1, dialogue, {}},             // an option, but not alone
        {{"--version", "--version"}, 1, dialogue, {}},  // twice is not alone either
        {{"-h"}, 1, dialogue, {}},                      // no short options
        {{""}, 1, dialogue, {}},                        // an empty word
    };
    for (const auto& c : cases) {
        std::string command_line = "zelvane";
        for (const std::string& word : c.arguments) command_line += " '" + word + "'";
        SCOPED_TRACE(command_line);
        testing::scratch_dir dir;
        const testing::recorded_run recorded = testing::set_up_recorded_run("half_sided", dir.path());

        const testing::launch_result run = testing::launch_in(dir.path(), recorded.answers, {.arguments = c.arguments});

        EXPECT_EQ(run.exit_status, c.exit_status);
        if (c.shown.empty()) {
            EXPECT_EQ(run.output, c.output);
        }
        std::size_t at = 0;
        for (const std::string& text : c.shown) {
            at = run.output.find(text, at);
            ASSERT_NE(at, std::string::npos) << "missing: " << text << "\nin: " << run.output;
        }
        for (std::size_t lf = run.output.find('\n'); lf != std::string::npos; lf = run.output.find('\n', lf + 1))
            ASSERT_TRUE(lf > 0 && run.output[lf - 1] == '\r') << "a line break without CR at " << lf;
        const bool answered = c.exit_status == 0;
        for (const std::string& name : testing::output_names) {
            if (answered)
                EXPECT_FALSE(fs::exists(dir / name)) << name;
            else
                EXPECT_EQ(read_file(dir / name), read_file(recorded.expected / name)) << name;
        }
    }
}

// The banner is fixed text, its version and date those of the program's
// dialogue, whatever the project's version (which --version shows).
TEST(CommandLine, BannerIsItsFixedText) {
    testing::scratch_dir dir;
    const testing::launch_result run = testing::launch_in(dir.path(), "");
    EXPECT_NE(run.output.find("\r\n zelvane,  ver 1.1,  May 31, 2004\r\n"), std::string::npos) << run.output;
}

// A program the harness cannot start is the harness's failure, never an
// exit status of the program: here, user nobody cannot enter the folder that
// holds its copy, or a step of the child's set-up fails.
TEST(Harness, FailureToEnterTheFolderIsNotTheProgramsStatus) {
    if (getuid() != 0) GTEST_SKIP() << "needs root, to run as a user who cannot enter a folder";
    testing::scratch_dir dir;
    const fs::path closed = dir / "closed";
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::owner_all);

    EXPECT_THROW(testing::launch_in(closed, "", {.user = testing::run_as::unprivileged}), testing::start_failure);
}

TEST(Harness, FailedSetUpIsNotTheProgramsStatus) {
    testing::scratch_dir dir;
    const testing::launch how{.adjust = [] {
        errno = EBADF;
        return false;
    }};
    EXPECT_THROW(testing::launch_in(dir.path(), "", how), testing::start_failure);
}

}  // namespace
}  // namespace zelvane
