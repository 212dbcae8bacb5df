// Runs the built program as a user would, without a terminal (POSIX).
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support.hpp"

namespace zelvane::testing {
namespace {

namespace fs = std::filesystem;

// The steps the child takes before the program starts. One that fails is
// the harness's failure, not the program's: the child reports it through a
// pipe that a successful exec closes unwritten, and exits with the shell's
// statuses for it (125 to 127) in case the report is lost.
enum class start_step { open_files, drop_privileges, exec };

struct start_failure {
    start_step step;
    int error;
};

[[noreturn]] void fail_start(int report, start_step step, int status) {
    const start_failure failure{step, errno};
    [[maybe_unused]] const ssize_t ignored = write(report, &failure, sizeof failure);
    _exit(status);
}

std::string describe(const start_failure& failure, const fs::path& program) {
    std::string what = "the test harness could not start " + program.string() + ": ";
    switch (failure.step) {
        case start_step::open_files:
            what += "opening its standard streams or entering its folder";
            break;
        case start_step::drop_privileges:
            what += "becoming user nobody";
            break;
        case start_step::exec:
            what += "exec";
            break;
    }
    return what + " failed: " + std::strerror(failure.error);
}

}  // namespace

run_result run_program_in(const fs::path& dir, std::string_view answers, run_as user,
                          const std::vector<std::string>& arguments) {
    const auto answers_path = dir / ".answers";
    const auto output_path = dir / ".stdout";
    write_file(answers_path, answers);

    // Permissions bind an unprivileged user only; root ignores them. User
    // nobody may not be able to reach the build folder (a checkout in root's
    // home, or in any folder of mode 0700), so it runs a copy of the program
    // that lies in `dir`, which the caller makes reachable.
    constexpr uid_t nobody = 65534;
    const bool drop_privileges = user == run_as::unprivileged && getuid() == 0;
    fs::path program = ZELVANE_BINARY;
    if (drop_privileges) {
        const fs::path copy = dir / ".zelvane";
        fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        program = copy;
    }
    std::vector<std::string> words = {"zelvane"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(report[0]);
        setsid();
        const int in = open(answers_path.c_str(), O_RDONLY);
        const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) fail_start(report[1], start_step::open_files, 126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        close(in);
        close(out);
        if (drop_privileges && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            fail_start(report[1], start_step::drop_privileges, 125);
        execv(program.c_str(), argv.data());
        fail_start(report[1], start_step::exec, 127);
    }
    close(report[1]);
    start_failure failure{};
    ssize_t got = 0;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);

    std::error_code ignored;
    fs::remove(answers_path, ignored);
    if (drop_privileges) fs::remove(program, ignored);
    if (got != 0) {
        fs::remove(output_path, ignored);
        if (got != static_cast<ssize_t>(sizeof failure))
            throw std::runtime_error("the test harness could not start " + program.string());
        throw std::runtime_error(describe(failure, program));
    }
    run_result result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = read_file(output_path);
    fs::remove(output_path);
    return result;
}

}  // namespace zelvane::testing
