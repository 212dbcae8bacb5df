// Bad input and faults, one named case each: what a user may type or point
// the program at, and what the system may do to it. Every run ends with a
// message and exit status 2 (or completes with 1), leaves no output file
// ending inside a row, and leaves older files whole where it must.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/launch.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::output_names;
using testing::read_file;
using testing::rows_up_to;
using testing::small_table;
using testing::write_file;
using testing::write_small_inputs;

// How a case starts the program, given the run's folder.
using starter = std::function<testing::launch(const fs::path& dir)>;

// A row leaves out what it does not change: by default the small table is
// both inputs, the answers name them, and the program is started plainly.
struct fault_case {
    const char* name = "";  // the case's test name
    // Fills the run's folder.
    std::function<void(const fs::path&)> prepare = write_small_inputs;
    starter how = {};                         // how the program is started
    std::string answers = "a.txt 1 b.txt 1";  // standard input
    int exit_status = -1;                     // given in every row
    std::vector<std::string> shown = {};      // texts standard output must hold, in order
    std::string errors = {};                  // standard error, exactly
    std::vector<std::string> written = {};    // output files that must exist afterwards
    std::vector<std::string> kept = {};       // output files left exactly as prepared
    std::vector<std::string> emptied = {};    // output files that must be empty afterwards
    // Standard output sent into this file of the run's folder, as the
    // shell's > sends it: `shown` is looked for there, and console text in
    // it is no fault.
    std::string output_into = {};
};

// What gtest prints for a case: its name.
void PrintTo(const fault_case& c, std::ostream* out) { *out << c.name; }

// Started always the same way.
starter plainly(const testing::launch& how) {
    return [how](const fs::path&) { return how; };
}

// Standard descriptor `fd` open on `path`.
starter with_descriptor_on(int fd, const std::string& path, int flags) {
    return plainly({.adjust = testing::descriptor_on(fd, path, flags)});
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
    for (char state = testing::view_of(program).state; state != 'S' && state != 'Z' && state != '?';
         state = testing::view_of(program).state) {
        if (std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Standard output a pipe whose reader has gone, as in zelvane | head -0.
starter with_output_to_a_closed_pipe() {
    return plainly({.adjust = [] {
        int ends[2];
        if (pipe(ends) != 0) return false;
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        return true;
    }});
}

// A limit of `bytes` on the size of any file the program writes, as
// ulimit -f sets it.
starter with_file_size_limit(rlim_t bytes) {
    return plainly({.adjust = [bytes] {
        const rlimit limit{bytes, bytes};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }});
}

// The input table `name` a named pipe, written `rows` as soon as the
// program opens it, and held open by the writer until the run has ended.
starter with_table_from_a_pipe(const char* name, const std::string& rows) {
    return [name, rows](const fs::path& d) {
        auto writer = std::make_shared<held_descriptor>();
        const fs::path pipe_path = d / name;
        return testing::launch{.while_running = [writer, pipe_path, rows](pid_t) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (writer->fd < 0 && std::chrono::steady_clock::now() < deadline) {
                writer->fd = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer->fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (writer->fd >= 0) {
                EXPECT_EQ(write(writer->fd, rows.data(), rows.size()), ssize_t(rows.size()));
            }
        }};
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
        return testing::launch{
            .adjust =
                [in = ends[0], out = ends[1]] {
                    dup2(in, STDIN_FILENO);
                    close(in);
                    close(out);
                    return fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK) == 0;
                },
            .while_running =
                [reader, writer, answers](pid_t program) {
                    close(reader->fd);
                    reader->fd = -1;
                    until_asleep_or_ended(program);
                    EXPECT_EQ(write(writer->fd, answers.data(), answers.size()), ssize_t(answers.size()));
                    close(writer->fd);
                    writer->fd = -1;
                }};
    };
}

// Standard output a pipe that a reader empties to its end, as in
// zelvane | cat: the console's text reaches the reader whole.
starter with_output_to_a_pipe() {
    return [](const fs::path&) {
        auto reader = std::make_shared<held_descriptor>();
        auto writer = std::make_shared<held_descriptor>();
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe(ends), 0);
        reader->fd = ends[0];
        writer->fd = ends[1];
        return testing::launch{.adjust =
                                   [in = ends[0], out = ends[1]] {
                                       close(in);
                                       return dup2(out, STDOUT_FILENO) == STDOUT_FILENO && close(out) == 0;
                                   },
                               .while_running =
                                   [reader, writer](pid_t) {
                                       close(writer->fd);
                                       writer->fd = -1;
                                       std::string text;
                                       char buffer[4096];
                                       for (ssize_t got = 0; (got = read(reader->fd, buffer, sizeof buffer)) > 0;)
                                           text.append(buffer, static_cast<std::size_t>(got));
                                       EXPECT_TRUE(text.ends_with(" Press any key to exit.")) << text;
                                   }};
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
    auto held = std::make_shared<held_descriptor>();
    return [held, name](const fs::path& d) {
        write_small_inputs(d);
        write_file(d / name, "older\r\n");
        if (held->fd >= 0) close(held->fd);
        held->fd = open((d / name).c_str(), O_RDWR);
        ASSERT_GE(held->fd, 0);
        ASSERT_EQ(flock(held->fd, LOCK_EX | LOCK_NB), 0);
    };
}

const std::string ended = "\r\n Input ended before every answer was given. \r\n";
const std::vector<std::string>& all_outputs = output_names;

std::vector<fault_case> fault_cases() {
    const std::string long_component(300, 'n');
    std::string deep = std::string(59, 'd');
    for (int i = 0; i < 4; ++i) deep += "/" + std::string(59, 'd');
    return {
        {.name = "MissingFileThenEndOfInput",
         .answers = "nope.txt",
         .exit_status = 2,
         .shown = {" Failed to open file: nope.txt \r\n", ended}},
        {.name = "MissingFileThenAGoodOne",
         .answers = "nope.txt a.txt 1 b.txt 1",
         .exit_status = 1,
         .shown = {" Failed to open file: nope.txt \r\n", " File: a.txt opened. ", "Press any key to exit."},
         .written = all_outputs},
        {.name = "FolderAsTheFileName",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_directory(d / "sub");
             },
         .answers = "sub",
         .exit_status = 2,
         .shown = {" Failed to open file: sub \r\n", ended}},
        {.name = "EmptyFile",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "a.txt", "");
                 write_file(d / "b.txt", small_table);
             },
         .exit_status = 1,
         .shown = {"last1 = 0 \r\n", "\r\n last = -3 \r\n", "\r\n n= 0 \r\n"},
         .written = all_outputs},
        {.name = "BinaryGarbage",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "a.txt", std::string("\x7f"
                                                     "ELF\0\x01\xff",
                                                     7));
                 write_file(d / "b.txt", small_table);
             },
         .exit_status = 1,
         .shown = {"last1 = 0 \r\n"},
         .written = all_outputs},
        {.name = "TransferFunctionOf100001Rows",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "a.txt", small_table);
                 write_file(d / "b.txt", rows_up_to(100001));
             },
         .exit_status = 1,
         .shown = {"last2 = 100000\r\n", "\r\n n= 4 \r\n"},
         .written = all_outputs},
        {.name = "NameOf300Characters",
         .answers = long_component + " a.txt 1 b.txt 1",
         .exit_status = 1,
         .shown = {" Failed to open file: " + long_component + " \r\n", "Press any key"},
         .written = all_outputs},
        {.name = "PathOf300Characters",
         .prepare =
             [deep](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_directories(d / deep);
                 write_file(d / deep / "a.txt", small_table);
             },
         .answers = deep + "/a.txt 1 b.txt 1",
         .exit_status = 1,
         .shown = {" File: " + deep + "/a.txt opened. \r\n"},
         .written = all_outputs},
        {.name = "NameWithNonAsciiBytes",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "r\xc3\xa9ponse\xff.txt", small_table);
                 write_file(d / "b.txt", small_table);
             },
         .answers = "r\xc3\xa9ponse\xff.txt 1 b.txt 1",
         .exit_status = 1,
         .shown = {" File: r\xc3\xa9ponse\xff.txt opened. \r\n"},
         .written = all_outputs},
        {.name = "InputEndsAtTheFirstName", .answers = "", .exit_status = 2, .shown = {ended}},
        {.name = "InputEndsAtTheFirstKind",
         .answers = "a.txt",
         .exit_status = 2,
         .shown = {" File: a.txt opened. ", ended}},
        {.name = "InputEndsAtTheSecondName",
         .answers = "a.txt 1",
         .exit_status = 2,
         .shown = {"last1 = 3 \r\n", ended}},
        {.name = "InputEndsAtTheSecondKind",
         .answers = "a.txt 1 b.txt\n",
         .exit_status = 2,
         .shown = {" File: b.txt opened. ", ended}},
        {.name = "KindAnswersThatAreNot1Or2",
         .answers = "a.txt abc -1 99999999999999999999 2x b.txt 1",
         .exit_status = 1,
         .shown = {"delta_f1", "last1 = 3 \r\n", "Press any key"},
         .written = all_outputs},
        {.name = "KindAnswer1e5LeavesE5AsTheNextName",
         .answers = "a.txt 1e5 b.txt 1",
         .exit_status = 1,
         .shown = {" Failed to open file: e5 \r\n", " File: b.txt opened. "},
         .written = all_outputs},
        {.name = "HalfSidedInputTooLongToMirror",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "a.txt", rows_up_to(50002));
                 write_file(d / "b.txt", small_table);
             },
         .exit_status = 2,
         .shown = {"last1 = 50002 \r\n",
                   "\r\n The full-sided spectrum needs 100002 entries; the table holds 100000. \r\n"}},
        {.name = "ResponseFileIsAFolder",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_directory(d / "fourier_response.txt");
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: Is a directory \r\n"}},
        // The response is read back, so only a regular file can be it.
        {.name = "ResponseFileIsADevice",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_symlink("/dev/full", d / "fourier_response.txt");
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: it is not a regular file \r\n"}},
        {.name = "ResponseFileIsANamedPipe",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 ASSERT_EQ(mkfifo((d / "fourier_response.txt").c_str(), 0644), 0);
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: it is not a regular file \r\n"}},
        {.name = "ResponsePastTheFileSizeLimit",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "a.txt", rows_up_to(4000));
                 write_file(d / "b.txt", small_table);
             },
         .how = with_file_size_limit(rlim_t{100} * 1024),
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: File too large \r\n"},
         .written = all_outputs,
         .emptied = {"inv_fourier.out", "real_inv.out"}},
        // Every output is claimed before any is emptied: older files stay
        // whole when one output cannot be had.
        {.name = "RealHistoryIsAFolderOlderResultsPresent",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "fourier_response.txt", "older\r\n");
                 write_file(d / "inv_fourier.out", "older\r\n");
                 fs::create_directory(d / "real_inv.out");
             },
         .exit_status = 2,
         .shown = {"\r\n\r\n convert to full \r\n\r\n Cannot write real_inv.out: Is a directory \r\n"},
         .written = {"fourier_response.txt", "inv_fourier.out"},
         .kept = {"fourier_response.txt", "inv_fourier.out"}},
        {.name = "TimeHistoryOnAFullDisk",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_symlink("/dev/full", d / "inv_fourier.out");
             },
         .exit_status = 2,
         .shown = {"\r\n n= 4 \r\n", "\r\n Cannot write inv_fourier.out: No space left on device \r\n"},
         .written = {"fourier_response.txt", "real_inv.out"}},
        {.name = "RealHistoryOnAFullDisk",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_symlink("/dev/full", d / "real_inv.out");
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write real_inv.out: No space left on device \r\n"},
         .written = {"fourier_response.txt", "inv_fourier.out"}},
        // Outputs that lead to an input, or to each other: refused before
        // anything is emptied.
        {.name = "ResponseIsASymbolicLinkToTheInputTransform",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_symlink("a.txt", d / "fourier_response.txt");
             },
         .exit_status = 2,
         .shown =
             {"\r\n\r\n convert to full \r\n\r\n Cannot write fourier_response.txt: it is an input of this run \r\n"},
         .written = {"fourier_response.txt"}},
        {.name = "TimeHistoryIsAHardLinkToTheTransferFunction",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_hard_link(d / "b.txt", d / "real_inv.out");
             },
         .exit_status = 2,
         .shown = {"\r\n\r\n convert to full \r\n\r\n Cannot write real_inv.out: it is an input of this run \r\n"},
         .written = {"real_inv.out"}},
        {.name = "OneTimeHistoryIsASymbolicLinkToTheOther",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "real_inv.out", "older\r\n");
                 fs::create_symlink("real_inv.out", d / "inv_fourier.out");
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write real_inv.out: it is the same file as inv_fourier.out \r\n"},
         .written = {"inv_fourier.out", "real_inv.out"},
         .kept = {"real_inv.out"}},
        {.name = "TimeHistoryLinksToTheOtherNotYetThere",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_symlink("real_inv.out", d / "inv_fourier.out");
             },
         .exit_status = 2,
         .shown = {"\r\n\r\n convert to full \r\n\r\n Cannot write real_inv.out: it is the same file as "
                   "inv_fourier.out \r\n"},
         .written = all_outputs,
         .emptied = all_outputs},
        {.name = "InputTypedAsASymbolicLinkToTheResponse",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "fourier_response.txt", small_table);
                 fs::create_symlink("fourier_response.txt", d / "link.txt");
             },
         .answers = "link.txt 1 b.txt 1",
         .exit_status = 2,
         .shown = {" File: link.txt opened. ",
                   "\r\n Cannot write fourier_response.txt: it is an input of this run \r\n"},
         .written = {"fourier_response.txt"},
         .kept = {"fourier_response.txt"}},
        {.name = "EarlierResponseReadBackAsTheInputUnderItsOwnName",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "fourier_response.txt",
                            "  0.000000e+000 \t  1.0000e+000 \t  0.0000e+000 \r\n"
                            "  1.000000e+000 \t  2.0000e+000 \t  0.0000e+000 \r\n");
             },
         .answers = "fourier_response.txt 1 b.txt 1",
         .exit_status = 1,
         .shown = {"last1 = 2 \r\n", "\r\n last = 1 \r\n", "\r\n n= 2 \r\n"},
         .written = all_outputs},
        {.name = "AnotherRunIsWritingTheResponse",
         .prepare = locked_elsewhere("fourier_response.txt"),
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: another run is writing it \r\n"},
         .written = {"fourier_response.txt"},
         .kept = {"fourier_response.txt"}},
        {.name = "NameLongerThanTheSystemsPathLimit",
         .answers = std::string(100000, 'n') + " a.txt 1 b.txt 1",
         .exit_status = 1,
         .shown = {" Failed to open file: " + std::string(PATH_MAX - 1, 'n') + " \r\n", " File: a.txt opened. "},
         .written = all_outputs},
        {.name = "NameHoldingANulByte",
         .answers = std::string("a.txt\0b.txt a.txt 1 b.txt 1", 27),
         .exit_status = 1,
         .shown = {" Failed to open file: a.txt \r\n\r\n Enter the input", " File: a.txt opened. ", "Press any key"},
         .written = all_outputs},
        {.name = "StandardInputClosed",
         .how = plainly({.adjust = testing::closed_descriptor(STDIN_FILENO)}),
         .exit_status = 2,
         .shown = {ended}},
        {.name = "StandardOutputClosed",
         .how = plainly({.adjust = testing::closed_descriptor(STDOUT_FILENO)}),
         .exit_status = 1,
         .written = all_outputs},
        {.name = "StandardErrorClosedStandardOutputOnAFullDisk",
         .how = plainly({.adjust =
                             [on_full = testing::descriptor_on(STDOUT_FILENO, "/dev/full", O_WRONLY)] {
                                 return on_full() && close(STDERR_FILENO) == 0;
                             }}),
         .exit_status = 2,
         .written = all_outputs},
        {.name = "StandardOutputOnAFullDisk",
         .how = with_descriptor_on(STDOUT_FILENO, "/dev/full", O_WRONLY),
         .exit_status = 2,
         .errors = "\r\n Cannot write standard output: No space left on device \r\n",
         .written = all_outputs},
        {.name = "StandardInputIsAFolder",
         .how = with_descriptor_on(STDIN_FILENO, ".", O_RDONLY),
         .answers = "",
         .exit_status = 2,
         .shown = {"\r\n Enter the input Fourier transform filename. \r\n Failed to read file: standard input \r\n"}},
        // Answers that nobody can correct end the dialogue: a hundred refused
        // in a row, or a megabyte of input without an answer.
        {.name = "NamesRefusedWithoutEnd",
         .answers = repeated("y", 1000),
         .exit_status = 2,
         .shown = {" Failed to open file: y \r\n", "\r\n The dialogue ends: 100 answers in a row were refused. \r\n"}},
        {.name = "KindsRefusedWithoutEnd",
         .answers = "a.txt\n" + repeated("3", 1000),
         .exit_status = 2,
         .shown = {" File: a.txt opened. ", "\r\n The dialogue ends: 100 answers in a row were refused. \r\n"}},
        {.name = "WhitespaceWithoutEnd",
         .answers = "a.txt 1\n" + std::string(2 << 20, '\n') + "b.txt 1",
         .exit_status = 2,
         .shown = {"last1 = 3 \r\n", "\r\n The dialogue ends: 1048576 bytes of input held no answer. \r\n"}},
        {.name = "StandardInputFromDevZero",
         .how = with_descriptor_on(STDIN_FILENO, "/dev/zero", O_RDONLY),
         .answers = "",
         .exit_status = 2,
         .shown =
             {"\r\n Enter the input Fourier transform filename. \r\n\r\n The dialogue ends: 1048576 bytes of input "
              "held no answer. \r\n"}},
        {.name = "StandardInputFromDevUrandom",
         .how = with_descriptor_on(STDIN_FILENO, "/dev/urandom", O_RDONLY),
         .answers = "",
         .exit_status = 2,
         .shown = {"\r\n The dialogue ends: "}},
        // A sign standing alone is used up, and the next word still answers
        // the kind; of "-abc" the whole word goes.
        {.name = "KindAnswersOfALoneSignAndOfASignBeforeText",
         .answers = "a.txt -\n1 b.txt -abc 1",
         .exit_status = 1,
         .shown = {"last1 = 3 \r\n", "last2 = 3\r\n", "Press any key"},
         .written = all_outputs},
        {.name = "InputTableFromAPipeHeldOpenAfterAStoppingWord",
         .prepare =
             [](const fs::path& d) {
                 write_file(d / "b.txt", small_table);
                 ASSERT_EQ(mkfifo((d / "a.txt").c_str(), 0644), 0);
             },
         .how = with_table_from_a_pipe("a.txt", std::string(small_table) + "end\n"),
         .exit_status = 1,
         .shown = {"last1 = 3 \r\n", "\r\n n= 4 \r\n"},
         .written = all_outputs},
        {.name = "StandardInputWithoutBlockingAnswersNotThereYet",
         .how = with_answers_arriving_late("a.txt 1 b.txt 1"),
         .answers = "",
         .exit_status = 1,
         .shown = {"last1 = 3 \r\n", "Press any key"},
         .written = all_outputs},
        {.name = "StandardOutputAPipeWithNoReader",
         .how = with_output_to_a_closed_pipe(),
         .exit_status = 2,
         .errors = "\r\n Cannot write standard output: Broken pipe \r\n",
         .written = all_outputs},
        // Standard output (or error, or input) is a file the run would write:
        // refused before anything is emptied, the message also on standard
        // error when standard output is that file.
        {.name = "StandardOutputIsTheResponse",
         .exit_status = 2,
         .shown = {" File: b.txt opened. ",
                   "\r\n Cannot write fourier_response.txt: it is the standard output of this run \r\n"},
         .errors = "\r\n Cannot write fourier_response.txt: it is the standard output of this run \r\n",
         .written = {"fourier_response.txt"},
         .output_into = "fourier_response.txt"},
        {.name = "StandardOutputIsTheTimeHistory",
         .exit_status = 2,
         .shown = {"\r\n Cannot write inv_fourier.out: it is the standard output of this run \r\n"},
         .errors = "\r\n Cannot write inv_fourier.out: it is the standard output of this run \r\n",
         .written = {"inv_fourier.out"},
         .output_into = "inv_fourier.out"},
        {.name = "StandardOutputIsTheRealHistory",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "fourier_response.txt", "older\r\n");
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write real_inv.out: it is the standard output of this run \r\n"},
         .errors = "\r\n Cannot write real_inv.out: it is the standard output of this run \r\n",
         .written = {"fourier_response.txt", "real_inv.out"},
         .kept = {"fourier_response.txt"},
         .output_into = "real_inv.out"},
        {.name = "StandardOutputReachedThroughALinkAsAnOutput",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 fs::create_symlink("log.txt", d / "real_inv.out");
             },
         .exit_status = 2,
         .shown = {"\r\n Cannot write real_inv.out: it is the standard output of this run \r\n"},
         .errors = "\r\n Cannot write real_inv.out: it is the standard output of this run \r\n",
         .written = {"real_inv.out"},
         .output_into = "log.txt"},
        {.name = "StandardErrorIsTheTimeHistory",
         .how = with_descriptor_on(STDERR_FILENO, "inv_fourier.out", O_WRONLY | O_CREAT | O_TRUNC),
         .exit_status = 2,
         .shown = {"\r\n Cannot write inv_fourier.out: it is the standard error of this run \r\n"},
         .written = {"inv_fourier.out"},
         .emptied = {"inv_fourier.out"}},
        {.name = "StandardInputIsTheResponse",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "fourier_response.txt", "a.txt 1 b.txt 1\n");
             },
         .how = with_descriptor_on(STDIN_FILENO, "fourier_response.txt", O_RDONLY),
         .answers = "",
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: it is the standard input of this run \r\n"},
         .written = {"fourier_response.txt"},
         .kept = {"fourier_response.txt"}},
        {.name = "StandardOutputAPipe", .how = with_output_to_a_pipe(), .exit_status = 1, .written = all_outputs},
        // An answer may end on the bound's last byte, but not run past it.
        {.name = "AnswerEndingOnTheLastByteOfTheBound",
         .answers = "a.txt 1 b.txt" + std::string((1 << 20) - 1, ' ') + "1",
         .exit_status = 1,
         .shown = {"last2 = 3\r\n", "Press any key"},
         .written = all_outputs},
        {.name = "AnswerRunningPastTheBound",
         .answers = "a.txt 1 b.txt" + std::string(1 << 20, ' ') + "1",
         .exit_status = 2,
         .shown = {" File: b.txt opened. ", "\r\n The dialogue ends: 1048576 bytes of input held no answer. \r\n"}},
        {.name = "HelpOnAFullDisk",
         .how =
             plainly({.arguments = {"--help"}, .adjust = testing::descriptor_on(STDOUT_FILENO, "/dev/full", O_WRONLY)}),
         .answers = "",
         .exit_status = 2,
         .errors = "\r\n Cannot write standard output: No space left on device \r\n"},
    };
}

// Read errors, injected by strace into one read of one file: the first read
// that fails ends the reading for good.
starter failing_read(const char* name, int which) {
    return [name, which](const fs::path& dir) {
        return testing::launch{
            .wrapper = {"strace", "-qq", "-f", "-o", "/dev/null", "-P", (fs::canonical(dir) / name).string(), "-e",
                        "trace=read", "-e", "inject=read:error=EIO:when=" + std::to_string(which)},
            // LeakSanitizer cannot look at a process that is being traced.
            .adjust = [] { return setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0; }};
    };
}

// The lock on an output refused by the system, injected by strace into
// every flock.
starter failing_lock() {
    return plainly(
        {.wrapper = {"strace", "-qq", "-f", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:error=ENOLCK"},
         .adjust = [] { return setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0; }});
}

// The response swapped for a named pipe that nobody writes, between the
// response's writing and its read-back: strace holds the read-back's open
// (the second open of that name) for three seconds, and the swap is made as
// soon as the response holds its rows.
starter response_swapped_for_a_pipe(int rows) {
    return [rows](const fs::path& dir) {
        const fs::path response = fs::canonical(dir) / "fourier_response.txt";
        return testing::launch{
            // The program opens the name as given, relative to its folder,
            // and strace matches an open's name as given.
            .wrapper = {"strace", "-qq", "-f", "-o", "/dev/null", "-P", "fourier_response.txt", "-e", "trace=openat",
                        "-e", "inject=openat:delay_enter=3000000:when=2"},
            .adjust = [] { return setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0; },
            .while_running =
                [response, rows](pid_t) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    const auto written = [&] {
                        const std::string bytes = fs::exists(response) ? read_file(response) : std::string();
                        return std::count(bytes.begin(), bytes.end(), '\n') == rows;
                    };
                    while (!written() && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    const fs::path pipe_path = response.parent_path() / "swap.fifo";
                    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);
                    fs::rename(pipe_path, response);
                }};
    };
}

std::vector<fault_case> injected_fault_cases() {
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
    return {
        {.name = "InputTableFirstRead",
         .how = failing_read("a.txt", 1),
         .exit_status = 2,
         .shown = {" Failed to read file: a.txt \r\n"}},
        {.name = "InputTableALaterRead",
         .prepare = long_inputs,
         .how = failing_read("b.txt", 2),
         .exit_status = 2,
         .shown = {" Failed to read file: b.txt \r\n"}},
        {.name = "ResponseReadBackFirstRead",
         .prepare = with_older_histories(write_small_inputs),
         .how = failing_read("fourier_response.txt", 1),
         .exit_status = 2,
         .shown = {read_back_failed},
         .written = all_outputs,
         .emptied = histories},
        {.name = "ResponseReadBackALaterRead",
         .prepare = with_older_histories(long_inputs),
         .how = failing_read("fourier_response.txt", 2),
         .exit_status = 2,
         .shown = {"\r\n last = 1997 \r\n", read_back_failed},
         .written = all_outputs,
         .emptied = histories},
        {.name = "ResponseSwappedForANamedPipe",
         .prepare = with_older_histories(write_small_inputs),
         .how = response_swapped_for_a_pipe(4),
         .exit_status = 2,
         .shown = {read_back_failed},
         .written = histories,
         .emptied = histories},
        {.name = "NoLockToBeHadOnTheOutputs",
         .prepare =
             [](const fs::path& d) {
                 write_small_inputs(d);
                 write_file(d / "fourier_response.txt", "older\r\n");
             },
         .how = failing_lock(),
         .exit_status = 2,
         .shown = {"\r\n Cannot write fourier_response.txt: it cannot be locked (No locks available) \r\n"},
         .written = {"fourier_response.txt"},
         .kept = {"fourier_response.txt"}},
        {.name = "StandardInput",
         .how = failing_read(".answers", 1),
         .exit_status = 2,
         .shown = {"\r\n Enter the input Fourier transform filename. \r\n Failed to read file: standard input \r\n"}},
    };
}

// Console text in an output file: what a closed standard output let happen.
bool holds_console_text(const std::string& bytes) {
    return bytes.find("zelvane,  ver") != std::string::npos || bytes.find("Press any key") != std::string::npos;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void check(const fault_case& c) {
    testing::scratch_dir dir;
    c.prepare(dir.path());
    if (::testing::Test::HasFatalFailure()) return;
    const auto before = testing::regular_files_in(dir.path());

    testing::launch how = c.how ? c.how(dir.path()) : testing::launch{};
    how.time_limit_seconds = 120;
    if (!c.output_into.empty()) {
        how.adjust = [earlier = how.adjust,
                      into = testing::descriptor_on(STDOUT_FILENO, c.output_into, O_WRONLY | O_CREAT | O_TRUNC)] {
            return (!earlier || earlier()) && into();
        };
    }
    testing::launch_result run = testing::launch_in(dir.path(), c.answers, how);
    if (!c.output_into.empty()) {
        EXPECT_EQ(run.output, "");
        run.output = read_file(dir / c.output_into);
    }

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
        EXPECT_EQ(fs::is_regular_file(dir / name), holds(c.written, name)) << name;
        if (fs::is_regular_file(dir / name)) {
            const std::string bytes = read_file(dir / name);
            const bool is_standard_output = !c.output_into.empty() && fs::equivalent(dir / name, dir / c.output_into);
            EXPECT_TRUE(is_standard_output || !holds_console_text(bytes)) << name;
            const auto prepared = before.find(name);
            if (prepared == before.end() || prepared->second != bytes) {
                EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << name << " ends inside a row";
            }
            if (holds(c.emptied, name)) {
                EXPECT_EQ(bytes, "") << name;
            }
        }
    }
    for (const auto& [name, bytes] : before) {
        if (!holds(all_outputs, name) || holds(c.kept, name)) {
            EXPECT_EQ(read_file(dir / name), bytes) << name << " changed";
        }
    }
}

std::string name_of(const ::testing::TestParamInfo<fault_case>& info) { return info.param.name; }

class FaultCase : public ::testing::TestWithParam<fault_case> {};

TEST_P(FaultCase, EndsCleanlyWithAMessage) { check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultCase, ::testing::ValuesIn(fault_cases()), name_of);

// The same faults made by the system, injected by strace.
class InjectedFaultCase : public ::testing::TestWithParam<fault_case> {
protected:
    void SetUp() override {
        if (!testing::strace_works()) GTEST_SKIP() << "needs strace, allowed to trace";
    }
};

TEST_P(InjectedFaultCase, EndsTheRun) { check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(InjectedFaults, InjectedFaultCase, ::testing::ValuesIn(injected_fault_cases()), name_of);

}  // namespace
}  // namespace zelvane
