// The built program run as a user runs it, standard input from a file and no
// terminal, compared byte for byte with recorded runs and checked on faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/launch.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

const char* const output_names[] = {"fourier_response.txt", "inv_fourier.out", "real_inv.out"};

std::map<std::string, std::string> regular_files_in(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

// Recorded runs: each folder under fixtures/runs holds the input files and
// the answers, and under expected/ the standard output and every output file
// the run must leave. An output file missing there must not be written.
std::vector<std::string> recorded_runs() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(ZELVANE_FIXTURES) / "runs"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordedRun : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedRun, SameBytes) {
    const fs::path fixture = fs::path(ZELVANE_FIXTURES) / "runs" / GetParam();
    testing::scratch_dir dir;
    std::map<std::string, std::string> inputs = regular_files_in(fixture);
    const std::string answers = inputs.at("answers");
    inputs.erase("answers");
    for (const auto& [name, bytes] : inputs) write_file(dir / name, bytes);

    const testing::run_result run = testing::run_program_in(dir.path(), answers);

    const fs::path expected = fixture / "expected";
    EXPECT_EQ(run.exit_status, std::stoi(read_file(expected / "status")));
    EXPECT_EQ(run.output, read_file(expected / "stdout"));
    for (const char* name : output_names) {
        if (fs::exists(expected / name))
            EXPECT_EQ(read_file(dir / name), read_file(expected / name)) << name;
        else
            EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(read_file(dir / name), bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordedRun, ::testing::ValuesIn(recorded_runs()),
                         [](const auto& run) { return run.param; });

// The program's state letter and its peak memory so far, from /proc; '?'
// and 0 where /proc does not show them.
struct process_view {
    char state = '?';
    long peak_kb = 0;
    std::uint64_t bytes_read = 0;
};

process_view view_of(pid_t program) {
    const std::string proc = "/proc/" + std::to_string(program);
    process_view view;
    std::ifstream stat(proc + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (const auto name_end = line.rfind(')'); name_end != std::string::npos && name_end + 2 < line.size())
        view.state = line[name_end + 2];
    std::ifstream status(proc + "/status");
    for (std::string key; status >> key;)
        if (key == "VmHWM:") status >> view.peak_kb;
    std::ifstream io(proc + "/io");
    for (std::string key; io >> key;)
        if (key == "rchar:") io >> view.bytes_read;
    return view;
}

// How a fault case starts the program, given the run's folder.
using starter = std::function<testing::launch(const fs::path& dir)>;

// Bad input and faults: what a user may type or point the program at.
struct fault_case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string answers;
    int exit_status;
    std::vector<std::string> shown;         // texts standard output must hold, in order
    std::vector<std::string> written;       // output files that must exist afterwards
    starter how = {};                       // how the program is started, when not plainly
    std::string errors = {};                // standard error, exactly
    std::vector<std::string> kept = {};     // output files left exactly as prepared
    std::vector<std::string> emptied = {};  // output files that must be empty afterwards
};

const char* const small_input = "0 1 0\n1 2 0\n2 3 0\n";

void prepare_small(const fs::path& dir) {
    write_file(dir / "a.txt", small_input);
    write_file(dir / "b.txt", small_input);
}

std::string rows_up_to(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += std::to_string(i) + " 1 0\n";
    return rows;
}

const std::string ended = "\r\n Input ended before every answer was given. \r\n";
const std::vector<std::string> all_outputs = {"fourier_response.txt", "inv_fourier.out", "real_inv.out"};

// The program started with standard descriptor `fd` closed.
starter with_closed(int fd) {
    return [fd](const fs::path&) { return testing::launch{{}, [fd] { close(fd); }}; };
}

// The program started with standard descriptor `fd` open on `path` (relative
// to the run's folder).
starter with_descriptor_on(int fd, const std::string& path, int flags) {
    return [fd, path, flags](const fs::path&) {
        return testing::launch{{}, [fd, path, flags] {
                                   const int opened = open(path.c_str(), flags);
                                   if (opened < 0) _exit(126);
                                   dup2(opened, fd);
                                   close(opened);
                               }};
    };
}

// A descriptor of this test process, closed when the last copy of the case
// that holds it is gone: after the run has ended.
struct held_descriptor {
    int fd = -1;
    held_descriptor() = default;
    held_descriptor(const held_descriptor&) = delete;
    held_descriptor& operator=(const held_descriptor&) = delete;
    ~held_descriptor() {
        if (fd >= 0) close(fd);
    }
};

// Waits, at most a minute, until the program sleeps (waiting for input) or
// has ended.
void until_asleep_or_ended(pid_t program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (char state = view_of(program).state; state != 'S' && state != 'Z' && state != '?';
         state = view_of(program).state) {
        if (std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Standard output a pipe whose reader has gone, as in zelvane | head -0.
starter with_output_to_a_closed_pipe() {
    return [](const fs::path&) {
        return testing::launch{{}, [] {
                                   int ends[2];
                                   if (pipe(ends) != 0) _exit(126);
                                   close(ends[0]);
                                   dup2(ends[1], STDOUT_FILENO);
                                   close(ends[1]);
                               }};
    };
}

// A limit of `bytes` on the size of any file the program writes, as
// ulimit -f sets it.
starter with_file_size_limit(rlim_t bytes) {
    return [bytes](const fs::path&) {
        return testing::launch{{}, [bytes] {
                                   const rlimit limit{bytes, bytes};
                                   setrlimit(RLIMIT_FSIZE, &limit);
                               }};
    };
}

// "--help" on the command line and standard output on a full disk.
starter help_to_a_full_disk() {
    return [](const fs::path& d) {
        testing::launch how = with_descriptor_on(STDOUT_FILENO, "/dev/full", O_WRONLY)(d);
        // sh runs the program, which follows as $0, with the option.
        how.wrapper = {"/bin/sh", "-c", "exec \"$0\" --help"};
        return how;
    };
}

// The input table `name` a named pipe, written `rows` as soon as the
// program opens it, and held open by the writer until the run has ended.
starter with_table_from_a_pipe(const char* name, const std::string& rows) {
    return [name, rows](const fs::path& d) {
        auto writer = std::make_shared<held_descriptor>();
        const fs::path pipe_path = d / name;
        testing::launch how;
        how.while_running = [writer, pipe_path, rows](pid_t) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (writer->fd < 0 && std::chrono::steady_clock::now() < deadline) {
                writer->fd = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer->fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (writer->fd >= 0) {
                EXPECT_EQ(write(writer->fd, rows.data(), rows.size()), ssize_t(rows.size()));
            }
        };
        return how;
    };
}

// Standard input a pipe opened without blocking, whose `answers` arrive
// only once the program has found it empty and waits.
starter with_answers_arriving_late(const std::string& answers) {
    return [answers](const fs::path&) {
        auto reader = std::make_shared<held_descriptor>();
        auto writer = std::make_shared<held_descriptor>();
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe(ends), 0);
        reader->fd = ends[0];
        writer->fd = ends[1];
        testing::launch how;
        how.adjust = [in = ends[0], out = ends[1]] {
            dup2(in, STDIN_FILENO);
            close(in);
            close(out);
            fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        };
        how.while_running = [reader, writer, answers](pid_t program) {
            close(reader->fd);
            reader->fd = -1;
            until_asleep_or_ended(program);
            EXPECT_EQ(write(writer->fd, answers.data(), answers.size()), ssize_t(answers.size()));
            close(writer->fd);
            writer->fd = -1;
        };
        return how;
    };
}

// `answer` and a line break, `count` times.
std::string repeated(std::string_view answer, int count) {
    std::string answers;
    for (int i = 0; i < count; ++i) (answers += answer) += '\n';
    return answers;
}

// An exclusive lock on `name` in the run's folder, held by this test process
// as another run writing the file would hold it, for as long as the case
// lives.
std::function<void(const fs::path&)> locked_elsewhere(const char* name) {
    struct holder {
        int fd = -1;
        holder() = default;
        holder(const holder&) = delete;
        holder& operator=(const holder&) = delete;
        ~holder() {
            if (fd >= 0) close(fd);
        }
    };
    auto held = std::make_shared<holder>();
    return [held, name](const fs::path& d) {
        prepare_small(d);
        write_file(d / name, "older\r\n");
        if (held->fd >= 0) close(held->fd);
        held->fd = open((d / name).c_str(), O_RDWR);
        ASSERT_GE(held->fd, 0);
        ASSERT_EQ(flock(held->fd, LOCK_EX | LOCK_NB), 0);
    };
}

std::vector<fault_case> fault_cases() {
    const std::string long_component(300, 'n');
    std::string deep = std::string(59, 'd');
    for (int i = 0; i < 4; ++i) deep += "/" + std::string(59, 'd');
    return {
        {"missing file, then end of input",
         prepare_small,
         "nope.txt",
         2,
         {" Failed to open file: nope.txt \r\n", ended},
         {}},
        {"missing file, then a good one",
         prepare_small,
         "nope.txt a.txt 1 b.txt 1",
         1,
         {" Failed to open file: nope.txt \r\n", " File: a.txt opened. ", "Press any key to exit."},
         all_outputs},
        {"directory as the file name",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_directory(d / "sub");
         },
         "sub",
         2,
         {" Failed to open file: sub \r\n", ended},
         {}},
        {"empty file",
         [](const fs::path& d) {
             write_file(d / "a.txt", "");
             write_file(d / "b.txt", small_input);
         },
         "a.txt 1 b.txt 1",
         1,
         {"last1 = 0 \r\n", "\r\n last = -3 \r\n", "\r\n n= 0 \r\n"},
         all_outputs},
        {"binary garbage",
         [](const fs::path& d) {
             write_file(d / "a.txt", std::string("\x7f"
                                                 "ELF\0\x01\xff",
                                                 7));
             write_file(d / "b.txt", small_input);
         },
         "a.txt 1 b.txt 1",
         1,
         {"last1 = 0 \r\n"},
         all_outputs},
        {"transfer function of 100001 rows",
         [](const fs::path& d) {
             write_file(d / "a.txt", small_input);
             write_file(d / "b.txt", rows_up_to(100001));
         },
         "a.txt 1 b.txt 1",
         1,
         {"last2 = 100000\r\n", "\r\n n= 4 \r\n"},
         all_outputs},
        {"name of 300 characters",
         prepare_small,
         long_component + " a.txt 1 b.txt 1",
         1,
         {" Failed to open file: " + long_component + " \r\n", "Press any key"},
         all_outputs},
        {"path of 300 characters",
         [deep](const fs::path& d) {
             prepare_small(d);
             fs::create_directories(d / deep);
             write_file(d / deep / "a.txt", small_input);
         },
         deep + "/a.txt 1 b.txt 1",
         1,
         {" File: " + deep + "/a.txt opened. \r\n"},
         all_outputs},
        {"name with non-ASCII bytes",
         [](const fs::path& d) {
             write_file(d / "r\xc3\xa9ponse\xff.txt", small_input);
             write_file(d / "b.txt", small_input);
         },
         "r\xc3\xa9ponse\xff.txt 1 b.txt 1",
         1,
         {" File: r\xc3\xa9ponse\xff.txt opened. \r\n"},
         all_outputs},
        {"input ends at the first name", prepare_small, "", 2, {ended}, {}},
        {"input ends at the first kind", prepare_small, "a.txt", 2, {" File: a.txt opened. ", ended}, {}},
        {"input ends at the second name", prepare_small, "a.txt 1", 2, {"last1 = 3 \r\n", ended}, {}},
        {"input ends at the second kind", prepare_small, "a.txt 1 b.txt\n", 2, {" File: b.txt opened. ", ended}, {}},
        {"kind answers that are not 1 or 2",
         prepare_small,
         "a.txt abc -1 99999999999999999999 2x b.txt 1",
         1,
         {"delta_f1", "last1 = 3 \r\n", "Press any key"},
         all_outputs},
        {"kind answer 1e5 leaves e5 as the next name",
         prepare_small,
         "a.txt 1e5 b.txt 1",
         1,
         {" Failed to open file: e5 \r\n", " File: b.txt opened. "},
         all_outputs},
        {"half-sided input too long to mirror",
         [](const fs::path& d) {
             write_file(d / "a.txt", rows_up_to(50002));
             write_file(d / "b.txt", small_input);
         },
         "a.txt 1 b.txt 1",
         2,
         {"last1 = 50002 \r\n", "\r\n The full-sided spectrum needs 100002 entries; the table holds 100000. \r\n"},
         {}},
        {"response file is a directory",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_directory(d / "fourier_response.txt");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write fourier_response.txt: Is a directory \r\n"},
         {}},
        // The response is read back, so only a regular file can be it.
        {"response file is a device",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_symlink("/dev/full", d / "fourier_response.txt");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write fourier_response.txt: it is not a regular file \r\n"},
         {}},
        {"response file is a named pipe",
         [](const fs::path& d) {
             prepare_small(d);
             ASSERT_EQ(mkfifo((d / "fourier_response.txt").c_str(), 0644), 0);
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write fourier_response.txt: it is not a regular file \r\n"},
         {}},
        {"response file past the file-size limit",
         [](const fs::path& d) {
             write_file(d / "a.txt", rows_up_to(4000));
             write_file(d / "b.txt", small_input);
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write fourier_response.txt: File too large \r\n"},
         all_outputs,
         with_file_size_limit(rlim_t{100} * 1024),
         {},
         {},
         {"inv_fourier.out", "real_inv.out"}},
        // Every output is claimed before any is emptied: older files stay
        // whole when one output cannot be had.
        {"real time history is a directory, older results present",
         [](const fs::path& d) {
             prepare_small(d);
             write_file(d / "fourier_response.txt", "older\r\n");
             write_file(d / "inv_fourier.out", "older\r\n");
             fs::create_directory(d / "real_inv.out");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n\r\n convert to full \r\n\r\n Cannot write real_inv.out: Is a directory \r\n"},
         {"fourier_response.txt", "inv_fourier.out"},
         {},
         {},
         {"fourier_response.txt", "inv_fourier.out"}},
        {"time history on a full disk",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_symlink("/dev/full", d / "inv_fourier.out");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n n= 4 \r\n", "\r\n Cannot write inv_fourier.out: No space left on device \r\n"},
         {"fourier_response.txt", "real_inv.out"}},
        {"real time history on a full disk",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_symlink("/dev/full", d / "real_inv.out");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write real_inv.out: No space left on device \r\n"},
         {"fourier_response.txt", "inv_fourier.out"}},
        // Outputs that lead to an input, or to each other: refused before
        // anything is emptied.
        {"response is a symbolic link to the input transform",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_symlink("a.txt", d / "fourier_response.txt");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n\r\n convert to full \r\n\r\n Cannot write fourier_response.txt: it is an input of this run \r\n"},
         {"fourier_response.txt"}},
        {"time history is a hard link to the transfer function",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_hard_link(d / "b.txt", d / "real_inv.out");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n\r\n convert to full \r\n\r\n Cannot write real_inv.out: it is an input of this run \r\n"},
         {"real_inv.out"}},
        {"one time history is a symbolic link to the other",
         [](const fs::path& d) {
             prepare_small(d);
             write_file(d / "real_inv.out", "older\r\n");
             fs::create_symlink("real_inv.out", d / "inv_fourier.out");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write real_inv.out: it is the same file as inv_fourier.out \r\n"},
         {"inv_fourier.out", "real_inv.out"},
         {},
         {},
         {"real_inv.out"}},
        {"a time history links to the other, not yet there",
         [](const fs::path& d) {
             prepare_small(d);
             fs::create_symlink("real_inv.out", d / "inv_fourier.out");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n\r\n convert to full \r\n\r\n Cannot write real_inv.out: it is the same file as inv_fourier.out \r\n"},
         all_outputs,
         {},
         {},
         {},
         all_outputs},
        {"an input typed as a symbolic link to the response",
         [](const fs::path& d) {
             prepare_small(d);
             write_file(d / "fourier_response.txt", small_input);
             fs::create_symlink("fourier_response.txt", d / "link.txt");
         },
         "link.txt 1 b.txt 1",
         2,
         {" File: link.txt opened. ", "\r\n Cannot write fourier_response.txt: it is an input of this run \r\n"},
         {"fourier_response.txt"},
         {},
         {},
         {"fourier_response.txt"}},
        {"an earlier response read back as the input, under its own name",
         [](const fs::path& d) {
             prepare_small(d);
             write_file(d / "fourier_response.txt",
                        "  0.000000e+000 \t  1.0000e+000 \t  0.0000e+000 \r\n"
                        "  1.000000e+000 \t  2.0000e+000 \t  0.0000e+000 \r\n");
         },
         "fourier_response.txt 1 b.txt 1",
         1,
         {"last1 = 2 \r\n", "\r\n last = 1 \r\n", "\r\n n= 2 \r\n"},
         all_outputs},
        {"another run is writing the response",
         locked_elsewhere("fourier_response.txt"),
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write fourier_response.txt: another run is writing it \r\n"},
         {"fourier_response.txt"},
         {},
         {},
         {"fourier_response.txt"}},
        {"name longer than the system's path limit",
         prepare_small,
         std::string(100000, 'n') + " a.txt 1 b.txt 1",
         1,
         {" Failed to open file: " + std::string(PATH_MAX - 1, 'n') + " \r\n", " File: a.txt opened. "},
         all_outputs},
        {"name holding a NUL byte",
         prepare_small,
         std::string("a.txt\0b.txt a.txt 1 b.txt 1", 27),
         1,
         {" Failed to open file: a.txt \r\n\r\n Enter the input", " File: a.txt opened. ", "Press any key"},
         all_outputs},
        {"standard input closed", prepare_small, "a.txt 1 b.txt 1", 2, {ended}, {}, with_closed(STDIN_FILENO)},
        {"standard output closed", prepare_small, "a.txt 1 b.txt 1", 1, {}, all_outputs, with_closed(STDOUT_FILENO)},
        {"standard error closed, standard output on a full disk",
         prepare_small,
         "a.txt 1 b.txt 1",
         2,
         {},
         all_outputs,
         [](const fs::path& d) {
             testing::launch how = with_descriptor_on(STDOUT_FILENO, "/dev/full", O_WRONLY)(d);
             how.adjust = [then = how.adjust] {
                 then();
                 close(STDERR_FILENO);
             };
             return how;
         }},
        {"standard output on a full disk",
         prepare_small,
         "a.txt 1 b.txt 1",
         2,
         {},
         all_outputs,
         with_descriptor_on(STDOUT_FILENO, "/dev/full", O_WRONLY),
         "\r\n Cannot write standard output: No space left on device \r\n"},
        {"standard input is a folder",
         prepare_small,
         "",
         2,
         {"\r\n Enter the input Fourier transform filename. \r\n Failed to read file: standard input \r\n"},
         {},
         with_descriptor_on(STDIN_FILENO, ".", O_RDONLY)},
        // Answers that nobody can correct end the dialogue: a hundred refused
        // in a row, or a megabyte of input without an answer.
        {"names refused without end (yes)",
         prepare_small,
         repeated("y", 1000),
         2,
         {" Failed to open file: y \r\n", "\r\n The dialogue ends: 100 answers in a row were refused. \r\n"},
         {}},
        {"kinds refused without end",
         prepare_small,
         "a.txt\n" + repeated("3", 1000),
         2,
         {" File: a.txt opened. ", "\r\n The dialogue ends: 100 answers in a row were refused. \r\n"},
         {}},
        {"whitespace without end",
         prepare_small,
         "a.txt 1\n" + std::string(2 << 20, '\n') + "b.txt 1",
         2,
         {"last1 = 3 \r\n", "\r\n The dialogue ends: 1048576 bytes of input held no answer. \r\n"},
         {}},
        {"standard input from /dev/zero",
         prepare_small,
         "",
         2,
         {"\r\n Enter the input Fourier transform filename. \r\n\r\n The dialogue ends: 1048576 bytes of input held no "
          "answer. \r\n"},
         {},
         with_descriptor_on(STDIN_FILENO, "/dev/zero", O_RDONLY)},
        {"standard input from /dev/urandom",
         prepare_small,
         "",
         2,
         {"\r\n The dialogue ends: "},
         {},
         with_descriptor_on(STDIN_FILENO, "/dev/urandom", O_RDONLY)},
        // A sign standing alone is used up, and the next word still answers
        // the kind; of "-abc" the whole word goes.
        {"kind answers of a lone sign and of a sign before text",
         prepare_small,
         "a.txt -\n1 b.txt -abc 1",
         1,
         {"last1 = 3 \r\n", "last2 = 3\r\n", "Press any key"},
         all_outputs},
        {"input table from a pipe held open after a stopping word",
         [](const fs::path& d) {
             prepare_small(d);
             fs::remove(d / "a.txt");
             ASSERT_EQ(mkfifo((d / "a.txt").c_str(), 0644), 0);
         },
         "a.txt 1 b.txt 1",
         1,
         {"last1 = 3 \r\n", "\r\n n= 4 \r\n"},
         all_outputs,
         with_table_from_a_pipe("a.txt", std::string(small_input) + "end\n")},
        {"standard input without blocking, answers not there yet",
         prepare_small,
         "",
         1,
         {"last1 = 3 \r\n", "Press any key"},
         all_outputs,
         with_answers_arriving_late("a.txt 1 b.txt 1")},
        {"standard output a pipe with no reader",
         prepare_small,
         "a.txt 1 b.txt 1",
         2,
         {},
         all_outputs,
         with_output_to_a_closed_pipe(),
         "\r\n Cannot write standard output: Broken pipe \r\n"},
        {"--help on a full disk",
         prepare_small,
         "",
         2,
         {},
         {},
         help_to_a_full_disk(),
         "\r\n Cannot write standard output: No space left on device \r\n"},
    };
}

// Console text in an output file: what a closed standard output let happen.
bool holds_console_text(const std::string& bytes) {
    return bytes.find("zelvane,  ver") != std::string::npos || bytes.find("Press any key") != std::string::npos;
}

void check(const fault_case& c) {
    SCOPED_TRACE(c.name);
    testing::scratch_dir dir;
    c.prepare(dir.path());
    const auto before = regular_files_in(dir.path());

    testing::launch how = c.how ? c.how(dir.path()) : testing::launch{};
    // Only so that a run that never ends cannot hang the test.
    how.adjust = [then = how.adjust] {
        alarm(120);
        if (then) then();
    };
    const testing::launch_result run = testing::launch_in(dir.path(), c.answers, how);

    EXPECT_EQ(run.exit_status, c.exit_status) << "signal " << run.signal;
    EXPECT_LT(run.output.size(), std::size_t{1} << 20);
    std::size_t at = 0;
    for (const std::string& text : c.shown) {
        at = run.output.find(text, at);
        EXPECT_NE(at, std::string::npos) << "missing: " << text << "\nin: " << run.output;
        if (at == std::string::npos) break;
    }
    if (c.exit_status != 1) {
        EXPECT_EQ(run.output.find("Press any key"), std::string::npos);
    }
    EXPECT_EQ(run.output.find('\0'), std::string::npos) << "a NUL byte on the console";
    EXPECT_EQ(run.errors, c.errors);
    for (const std::string& name : all_outputs) {
        const bool expected = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
        EXPECT_EQ(fs::is_regular_file(dir / name), expected) << name;
        if (fs::is_regular_file(dir / name)) {
            const std::string bytes = read_file(dir / name);
            EXPECT_FALSE(holds_console_text(bytes)) << name;
            const auto prepared = before.find(name);
            if (prepared == before.end() || prepared->second != bytes) {
                EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << name << " ends inside a row";
            }
            const bool emptied = std::find(c.emptied.begin(), c.emptied.end(), name) != c.emptied.end();
            if (emptied) {
                EXPECT_EQ(bytes, "") << name;
            }
        }
    }
    for (const auto& [name, bytes] : before) {
        const bool output = std::find(all_outputs.begin(), all_outputs.end(), name) != all_outputs.end();
        const bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
        if (!output || kept) {
            EXPECT_EQ(read_file(dir / name), bytes) << name << " changed";
        }
    }
}

TEST(Faults, EndCleanlyWithAMessage) {
    for (const fault_case& c : fault_cases()) check(c);
}

// Read errors, injected by strace into one read of one file: the first read
// that fails ends the reading for good.
starter failing_read(const char* name, int which) {
    return [name, which](const fs::path& dir) {
        testing::launch how;
        how.wrapper = {"strace",
                       "-qq",
                       "-f",
                       "-o",
                       "/dev/null",
                       "-P",
                       (fs::canonical(dir) / name).string(),
                       "-e",
                       "trace=read",
                       "-e",
                       "inject=read:error=EIO:when=" + std::to_string(which)};
        // LeakSanitizer cannot look at a process that is being traced.
        how.adjust = [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); };
        return how;
    };
}

// The lock on an output refused by the system, injected by strace into
// every flock.
starter failing_lock() {
    return [](const fs::path&) {
        testing::launch how;
        how.wrapper = {
            "strace", "-qq", "-f", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:error=ENOLCK"};
        how.adjust = [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); };
        return how;
    };
}

TEST(Faults, InjectedFaultsEndTheRun) {
    if (!testing::strace_works()) GTEST_SKIP() << "needs strace, allowed to trace";
    // More than one 64 KB read: an input of 10,000 rows, and a response of
    // 1,998 rows from an input transform of 1,000.
    const auto long_inputs = [](const fs::path& d) {
        write_file(d / "a.txt", rows_up_to(1000));
        write_file(d / "b.txt", rows_up_to(10000));
    };
    const std::string read_back_failed = "\r\n Calculating inverse..... Input file error \r\n";
    // An older run's time histories, emptied before the response is written:
    // a run that stops at the read-back leaves no rows of another run.
    const auto with_older_histories = [](const std::function<void(const fs::path&)>& inputs) {
        return [inputs](const fs::path& d) {
            inputs(d);
            write_file(d / "inv_fourier.out", "older\r\n");
            write_file(d / "real_inv.out", "older\r\n");
        };
    };
    const std::vector<std::string> histories = {"inv_fourier.out", "real_inv.out"};
    const fault_case cases[] = {
        {"input table, first read",
         prepare_small,
         "a.txt 1 b.txt 1",
         2,
         {" Failed to read file: a.txt \r\n"},
         {},
         failing_read("a.txt", 1)},
        {"input table, a later read",
         long_inputs,
         "a.txt 1 b.txt 1",
         2,
         {" Failed to read file: b.txt \r\n"},
         {},
         failing_read("b.txt", 2)},
        {"response read back, first read",
         with_older_histories(prepare_small),
         "a.txt 1 b.txt 1",
         2,
         {read_back_failed},
         all_outputs,
         failing_read("fourier_response.txt", 1),
         {},
         {},
         histories},
        {"response read back, a later read",
         with_older_histories(long_inputs),
         "a.txt 1 b.txt 1",
         2,
         {"\r\n last = 1997 \r\n", read_back_failed},
         all_outputs,
         failing_read("fourier_response.txt", 2),
         {},
         {},
         histories},
        {"no lock to be had on the outputs",
         [](const fs::path& d) {
             prepare_small(d);
             write_file(d / "fourier_response.txt", "older\r\n");
         },
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Cannot write fourier_response.txt: it cannot be locked (No locks available) \r\n"},
         {"fourier_response.txt"},
         failing_lock(),
         {},
         {"fourier_response.txt"}},
        {"standard input",
         prepare_small,
         "a.txt 1 b.txt 1",
         2,
         {"\r\n Enter the input Fourier transform filename. \r\n Failed to read file: standard input \r\n"},
         {},
         failing_read(".answers", 1)},
    };
    for (const fault_case& c : cases) check(c);
}

// Two runs in one folder. The first is held while it writes its time
// history into a pipe that nobody reads; meanwhile the second refuses
// before it empties any file, and the first then completes untouched.
TEST(Faults, SecondRunInOneFolderRefuses) {
    const auto inputs = [](const fs::path& d) {
        // A time history of 2,998 rows: more than a pipe holds.
        write_file(d / "a.txt", rows_up_to(1500));
        write_file(d / "b.txt", small_input);
        write_file(d / "c.txt", "0 5 0\n1 6 0\n2 7 0\n");
    };
    testing::scratch_dir alone;
    inputs(alone.path());
    ASSERT_EQ(testing::launch_in(alone.path(), "a.txt 1 b.txt 1", {}).exit_status, 1);

    testing::scratch_dir dir;
    inputs(dir.path());
    ASSERT_EQ(mkfifo((dir / "inv_fourier.out").c_str(), 0644), 0);
    const int pipe_end = open((dir / "inv_fourier.out").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe_end, 0);
    // Neither run may hang the test: each is ended by an alarm at the latest.
    const auto alarm_after = [](unsigned seconds) { return [seconds] { alarm(seconds); }; };

    testing::launch_result first;
    std::atomic<bool> first_done{false};
    std::thread first_run([&] {
        first = testing::launch_in(dir.path(), "a.txt 1 b.txt 1", {{}, alarm_after(120), {}, ".first"});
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
        testing::launch_in(dir.path(), "c.txt 1 b.txt 1", {{}, alarm_after(60), {}, ".second"});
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
TEST(Faults, KilledRunLeavesWholeRows) {
    testing::scratch_dir dir;
    write_file(dir / "a.txt", rows_up_to(50001));
    write_file(dir / "b.txt", small_input);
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
TEST(Faults, MemoryStaysBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory hides the program's";
#endif
    constexpr long bound_kb = 32L * 1024;
    constexpr std::size_t huge = 40 << 20;
    {
        SCOPED_TRACE("number");
        testing::scratch_dir dir;
        write_file(dir / "b.txt", small_input);
        ASSERT_EQ(mkfifo((dir / "a.txt").c_str(), 0644), 0);
        testing::launch how;
        process_view seen;
        how.while_running = [&](pid_t program) {
            const int fd = open((dir / "a.txt").c_str(), O_WRONLY);
            if (fd < 0) return;
            feed(fd, "1", huge, '1');
            // Every byte taken, and the program waiting for the next.
            int queued = 1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((queued > 0 || view_of(program).state != 'S') && std::chrono::steady_clock::now() < deadline) {
                ioctl(fd, FIONREAD, &queued);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            seen = view_of(program);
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
        starter how;
    } endless[] = {
        {"name", std::string(huge, 'x'), {}},
        {"/dev/zero", "", with_descriptor_on(STDIN_FILENO, "/dev/zero", O_RDONLY)},
    };
    for (const auto& c : endless) {
        SCOPED_TRACE(c.name);
        testing::scratch_dir dir;
        prepare_small(dir.path());
        testing::launch how = c.how ? c.how(dir.path()) : testing::launch{};
        how.adjust = [then = how.adjust] {
            alarm(120);  // only so that a run that never ends cannot hang the test
            if (then) then();
        };
        // The program's own peak, as last seen before it ended: the peak the
        // system reports at the end would count this process's memory, which
        // the program shared before its exec.
        long peak_kb = 0;
        how.while_running = [&peak_kb](pid_t program) {
            const auto is_the_program = [program] {
                std::ifstream comm("/proc/" + std::to_string(program) + "/comm");
                std::string name;
                return comm >> name && name == "zelvane";
            };
            for (process_view seen = view_of(program); seen.state != 'Z' && seen.state != '?';
                 seen = view_of(program)) {
                // Before its exec the process is a copy of this one.
                if (is_the_program()) peak_kb = std::max(peak_kb, seen.peak_kb);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        const testing::launch_result run = testing::launch_in(dir.path(), c.answers, how);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_TRUE(run.output.ends_with("\r\n The dialogue ends: 1048576 bytes of input held no answer. \r\n"))
            << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 200));
        if (peak_kb == 0) GTEST_SKIP() << "/proc does not show the program's memory";
        EXPECT_LT(peak_kb, bound_kb);
    }
}

// Memory that runs out, under every limit on the address space from the
// smallest the program starts under to the smallest it completes under: the
// program says so and ends with status 2, and never dies of it.
TEST(Faults, OutOfMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs far more address space than any limit here";
#endif
    const std::string message = "\r\n Not enough memory to go on. \r\n";
    int out_of_memory = 0;
    bool completed = false;
    for (rlim_t limit = 1 << 20; !completed && limit < (rlim_t{1} << 30); limit += 256 << 10) {
        testing::scratch_dir dir;
        prepare_small(dir.path());
        testing::launch how;
        how.adjust = [limit] {
            const rlimit space{limit, limit};
            setrlimit(RLIMIT_AS, &space);
        };
        const testing::launch_result run = testing::launch_in(dir.path(), "a.txt 1 b.txt 1", how);
        if (run.exit_status == 127) continue;  // the system could not start it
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
TEST(Faults, OlderResponseIsNeverReadBack) {
    testing::scratch_dir dir;
    prepare_small(dir.path());
    const std::string older = "  0.000000e+000 \t  9.0000e+000 \t  0.0000e+000 \r\n";
    write_file(dir / "fourier_response.txt", older);
    write_file(dir / "inv_fourier.out", "older\r\n");
    write_file(dir / "real_inv.out", "older\r\n");
    fs::permissions(dir / "fourier_response.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);

    const testing::run_result run =
        testing::run_program_in(dir.path(), "a.txt 1 b.txt 1", testing::run_as::unprivileged);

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
    const fs::path fixture = fs::path(ZELVANE_FIXTURES) / "runs" / "half_sided";
    const fs::path expected = fixture / "expected";
    const std::string dialogue = read_file(expected / "stdout");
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
        std::map<std::string, std::string> inputs = regular_files_in(fixture);
        const std::string answers = inputs.at("answers");
        inputs.erase("answers");
        for (const auto& [name, bytes] : inputs) write_file(dir / name, bytes);

        const testing::run_result run =
            testing::run_program_in(dir.path(), answers, testing::run_as::caller, c.arguments);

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
        for (const char* name : output_names) {
            if (answered)
                EXPECT_FALSE(fs::exists(dir / name)) << name;
            else
                EXPECT_EQ(read_file(dir / name), read_file(expected / name)) << name;
        }
    }
}

// The banner's version is the project's, which --version and the manual
// page show as well.
TEST(CommandLine, BannerShowsTheProjectVersion) {
    testing::scratch_dir dir;
    const testing::run_result run = testing::run_program_in(dir.path(), "");
    EXPECT_NE(run.output.find("\r\n zelvane,  ver " ZELVANE_VERSION ",  May 31, 2004\r\n"), std::string::npos)
        << run.output;
}

// A program the harness cannot start (here: user nobody cannot enter the
// folder that holds its copy) is the harness's failure, never an exit status
// of the program.
TEST(Harness, FailureToStartIsNotTheProgramsStatus) {
    if (getuid() != 0) GTEST_SKIP() << "needs root, to run as a user who cannot enter a folder";
    testing::scratch_dir dir;
    const fs::path closed = dir / "closed";
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::owner_all);

    EXPECT_THROW(testing::run_program_in(closed, "", testing::run_as::unprivileged), std::runtime_error);
}

}  // namespace
}  // namespace zelvane
