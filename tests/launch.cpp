#include "tests/launch.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support.hpp"

namespace zelvane::testing {

launch_result launch_in(const std::filesystem::path& dir, std::string_view answers, const launch& how) {
    const auto answers_path = dir / (".answers" + how.label);
    const auto output_path = dir / (".stdout" + how.label);
    const auto errors_path = dir / (".stderr" + how.label);
    write_file(answers_path, answers);

    std::vector<std::string> command = how.wrapper;
    command.emplace_back(ZELVANE_BINARY);
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        setsid();
        const int in = open(answers_path.c_str(), O_RDONLY);
        const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(in);
        close(out);
        close(err);
        if (how.adjust) how.adjust();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (how.while_running) how.while_running(child);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    launch_result result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.peak_memory_kb = usage.ru_maxrss;
    result.output = read_file(output_path);
    result.errors = read_file(errors_path);
    for (const auto& path : {answers_path, output_path, errors_path}) std::filesystem::remove(path);
    return result;
}

bool strace_works() {
    scratch_dir dir;
    launch how;
    how.wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=read", "true"};
    // The built program is never reached: "true" is traced instead, with the
    // program's path as its ignored argument.
    return launch_in(dir.path(), "", how).exit_status == 0;
}

}  // namespace zelvane::testing
