// Starting the built program in ways that a user's machine or a script may
// start it (POSIX): behind another program such as strace, with standard
// descriptors closed or pointing elsewhere, or with limits, collecting its
// standard error and its peak memory as well.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::testing {

struct launch {
    // The program, with its arguments, that runs the built one: the built
    // program's path follows them. Empty: the built program itself.
    std::vector<std::string> wrapper = {};
    // Runs in the child just before exec, once standard input, output and
    // error are in place (answers, and files that collect the rest).
    std::function<void()> adjust = {};
    // Runs here while the program runs, given its process id.
    std::function<void(pid_t)> while_running = {};
    // Added to the names of the files that hold the answers, standard output
    // and standard error (.answers, .stdout, .stderr), so that two runs can
    // share a folder.
    std::string label = {};
};

struct launch_result {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, 0 when none did
    std::string output;    // standard output, byte for byte
    std::string errors;    // standard error, byte for byte
    long peak_memory_kb = 0;
};

// Runs the built program in `dir` in a session of its own (no controlling
// terminal, so the closing key wait ends at once), with standard input read
// from the file `dir`/.answers (and the label) holding `answers`.
launch_result launch_in(const std::filesystem::path& dir, std::string_view answers, const launch& how);

// Whether strace runs here and may trace a child (a container may forbid it).
bool strace_works();

}  // namespace zelvane::testing
