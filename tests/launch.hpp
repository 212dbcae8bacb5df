// Starting the built program for a test (POSIX), as a user's machine or a
// script may start it: in a session of its own with standard input from a
// file, or on a pseudo-terminal; with arguments; as user nobody; behind
// another program such as strace; with standard descriptors or limits
// changed. What it leaves is collected: its exit status or the signal that
// ended it, standard output and error byte for byte, and its peak memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::testing {

enum class run_as { caller, unprivileged };

struct launch {
    // The command line after the program's name.
    std::vector<std::string> arguments = {};
    // As run_as::unprivileged, a caller who is root runs the program as user
    // nobody, for whom file permissions hold; the run's folder must be
    // reachable by that user.
    run_as user = run_as::caller;
    // The program, with its arguments, that runs the built one: the built
    // program's path and arguments follow them. Empty: the built program
    // itself.
    std::vector<std::string> wrapper = {};
    // Runs in the child just before exec, once standard input, output and
    // error are in place. Returns false, errno set, when it could not do its
    // part: that is the harness's failure, reported as such.
    std::function<bool()> adjust = {};
    // An alarm ends the program after this many seconds; 0 for none. Only
    // so that a run that never ends cannot hang the test.
    unsigned time_limit_seconds = 0;
    // Runs here while the program runs, given its process id (launch_in);
    // called once the exec has happened, so the process is no longer a copy
    // of this one.
    std::function<void(pid_t)> while_running = {};
    // Added to the names of the files that hold the answers, standard output
    // and standard error (.answers, .stdout, .stderr), so that two runs can
    // share a folder.
    std::string label = {};
    // The slave side of a pseudo-terminal, made the program's controlling
    // terminal; -1 for none, so that the closing key wait ends at once.
    // Standard input and output stay on the files: `adjust` may move them
    // onto the terminal.
    int terminal = -1;
    // Started as a shell starts a job: in a process group of its own, in the
    // terminal's foreground, under a session leader that waits for it and
    // exits with its status (128 + the signal when one ended it). Only such
    // a process can be stopped by SIGTSTP; the system discards the stop for
    // a process that no shell could continue. Needs `terminal`.
    bool as_job = false;
};

struct launch_result {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, 0 when none did
    std::string output;    // standard output, byte for byte
    std::string errors;    // standard error, byte for byte
    long peak_memory_kb = 0;
};

// The harness could not start the program: never an exit status of the
// program's own.
class start_failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The built program, started in `dir` in a session of its own with standard
// input read from the file `dir`/.answers (and the label) holding `answers`.
// Throws start_failure when it cannot be started at all. Ended with SIGKILL
// if it is still running when this goes.
class running_program {
public:
    running_program(const std::filesystem::path& dir, std::string_view answers, const launch& how);
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;
    ~running_program();

    // The program's process id (under as_job, the job's, not its leader's).
    [[nodiscard]] pid_t id() const { return program_; }
    // Whether it has not yet ended.
    [[nodiscard]] bool running();
    // Waits until it has ended, then collects what it left.
    launch_result wait();
    // The same, but gives up after `limit`: nothing while it still runs.
    std::optional<launch_result> wait_for(std::chrono::milliseconds limit);

private:
    bool reap(bool block);
    launch_result collect();

    std::filesystem::path answers_path_;
    std::filesystem::path output_path_;
    std::filesystem::path errors_path_;
    std::filesystem::path copy_;  // the program's copy for user nobody
    pid_t child_ = -1;            // what this process waits for
    pid_t program_ = -1;
    bool ended_ = false;
    int status_ = 0;
    long peak_memory_kb_ = 0;
};

// Adjustments: standard descriptor `fd` closed, or open on `path` (relative
// to the run's folder) with `flags`.
std::function<bool()> closed_descriptor(int fd);
std::function<bool()> descriptor_on(int fd, const std::string& path, int flags);

// Starts the program, runs how.while_running, and waits until it has ended.
launch_result launch_in(const std::filesystem::path& dir, std::string_view answers, const launch& how = {});

// Whether strace runs here and may trace a child (a container may forbid it).
bool strace_works();

// A process's state letter and its peak memory so far, from /proc; '?' and
// 0 where /proc does not show them.
struct process_view {
    char state = '?';
    long peak_kb = 0;
};

process_view view_of(pid_t process);

}  // namespace zelvane::testing
