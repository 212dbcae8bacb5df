/*
 * Starts the built program, or a wrapper command, in a forked child whose standard streams are
 * files in a given folder, and lets tests wait for it and collect its status, peak memory and
 * output. The constructor sets the child up (optionally on a pseudo-terminal, as user nobody,
 * under an alarm, as a job) and then reads a close-on-exec pipe until it ends, so any setup
 * failure becomes a thrown start_failure. reap, running, wait and wait_for then block on or poll
 * the child with wait4, and collect turns the saved status into a launch_result. The destructor
 * kills a child that has not been reaped and removes the temporary files. The remaining helpers
 * build child adjustments, probe for strace and read a process's state and peak memory from /proc.
 */
#include "tests/launch.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support.hpp"

namespace zelvane::testing {
namespace {

namespace fs = std::filesystem;

// The steps the child takes before the program starts. One that fails is
// the harness's failure, not the program's: the child reports it through a
// pipe that a successful exec closes unwritten, and exits with the shell's
// statuses for it (125 to 127) in case the report is lost. The same pipe
// carries the process id of a job, which its leader's child runs.
enum class start_step { terminal, open_files, drop_privileges, adjust, job, exec };

// One fixed-size record per pipe write: a failure carries its step and errno, while failed false
// with a job id tells the parent which process is the program under as_job.
struct start_report {
    bool failed;
    start_step step;
    int error;
    pid_t job;
};

// errno is copied first, before the write can change it; _exit rather than exit keeps the forked
// child from running the parent's exit handlers or flushing its copied buffers.
[[noreturn]] void fail_start(int report, start_step step, int status) {
    const start_report failure{true, step, errno, -1};
    [[maybe_unused]] const ssize_t ignored = write(report, &failure, sizeof failure);
    _exit(status);
}

std::string describe(const start_report& failure) {
    std::string what = std::string("the test harness could not start ") + ZELVANE_BINARY + ": ";
    switch (failure.step) {
        case start_step::terminal:
            what += "making the pseudo-terminal its controlling terminal";
            break;
        case start_step::open_files:
            what += "opening its standard streams or entering its folder";
            break;
        case start_step::drop_privileges:
            what += "becoming user nobody";
            break;
        case start_step::adjust:
            what += "adjusting the child";
            break;
        case start_step::job:
            what += "starting it as a job";
            break;
        case start_step::exec:
            what += "exec";
            break;
    }
    return what + " failed: " + std::strerror(failure.error);
}

// Under as_job: forks the job, which returns to start the program; the
// session leader reports the job's id, waits for it and exits with its
// status.
void become_job(int report, int terminal) {
    // The session leader created by setsid forks the job, reports its id, then waits and exits as
    // a shell would, with 128 plus the signal number for a job ended by a signal.
    const pid_t job = fork();
    if (job < 0) fail_start(report, start_step::job, 126);
    if (job > 0) {
        const start_report started{false, start_step::job, 0, job};
        [[maybe_unused]] const ssize_t sent = write(report, &started, sizeof started);
        close(report);
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    // The job gets its own process group and makes it the terminal's foreground group; SIGTTOU is
    // ignored meanwhile because tcsetpgrp from a background group would otherwise stop it.
    setpgid(0, 0);
    std::signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(terminal, getpid());
    std::signal(SIGTTOU, SIG_DFL);
}

}  // namespace

running_program::running_program(const fs::path& dir, std::string_view answers, const launch& how)
    : answers_path_(dir / (".answers" + how.label)),
      output_path_(dir / (".stdout" + how.label)),
      errors_path_(dir / (".stderr" + how.label)) {
    // The extra files take how.label as a suffix, so differently labelled programs can share one
    // folder.
    write_file(answers_path_, answers);

    // Permissions bind an unprivileged user only; root ignores them. User
    // nobody may not be able to reach the build folder (a checkout in root's
    // home, or in any folder of mode 0700), so it runs a copy of the program
    // that lies in `dir`, which the caller makes reachable.
    constexpr uid_t nobody = 65534;
    // Privileges are dropped only when the caller asks for an unprivileged run and the tests run
    // as root.
    const bool drop_privileges = how.user == run_as::unprivileged && getuid() == 0;
    fs::path program = ZELVANE_BINARY;
    if (drop_privileges) {
        copy_ = dir / (".zelvane" + how.label);
        fs::copy_file(program, copy_, fs::copy_options::overwrite_existing);
        fs::permissions(copy_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        program = copy_;
    }
    // argv is built before the fork. Without a wrapper argv[0] is "zelvane"; with one, the
    // program's path follows the wrapper's words as an ordinary argument.
    std::vector<std::string> words = how.wrapper;
    words.push_back(how.wrapper.empty() ? "zelvane" : program.string());
    words.insert(words.end(), how.arguments.begin(), how.arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    // With O_CLOEXEC a successful exec closes the write end, so the parent reads end of file with
    // no bytes.
    if (pipe2(report, O_CLOEXEC) != 0) throw start_failure("pipe failed");
    child_ = fork();
    if (child_ < 0) {
        close(report[0]);
        close(report[1]);
        throw start_failure("fork failed");
    }
    // setsid comes first because TIOCSCTTY needs a session leader without a terminal. The groups
    // are cleared and the group set before setuid, which would forbid both afterwards. adjust runs
    // after the streams are redirected so that it can override them.
    if (child_ == 0) {
        close(report[0]);
        setsid();
        if (how.terminal >= 0 && ioctl(how.terminal, TIOCSCTTY, 0) != 0)
            fail_start(report[1], start_step::terminal, 126);
        const int in = open(answers_path_.c_str(), O_RDONLY);
        const int out = open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) fail_start(report[1], start_step::open_files, 126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(in);
        close(out);
        close(err);
        if (drop_privileges && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            fail_start(report[1], start_step::drop_privileges, 125);
        if (how.time_limit_seconds > 0) alarm(how.time_limit_seconds);
        if (how.adjust && !how.adjust()) fail_start(report[1], start_step::adjust, 126);
        if (how.as_job) become_job(report[1], how.terminal);
        // execv runs the program by path; execvp looks the wrapper up on PATH.
        if (how.wrapper.empty())
            execv(program.c_str(), argv.data());
        else
            execvp(argv[0], argv.data());
        fail_start(report[1], start_step::exec, 127);
    }
    // The parent's write end is closed so the read below ends once every child copy is closed.
    // program_ stays the child unless a job report replaces it.
    close(report[1]);
    program_ = child_;
    std::optional<start_report> failure;
    for (;;) {
        start_report got{};
        const ssize_t size = read(report[0], &got, sizeof got);
        if (size < 0 && errno == EINTR) continue;
        if (size == 0) break;
        // A short record is treated as an exec failure with EIO.
        if (size != static_cast<ssize_t>(sizeof got)) {
            failure = start_report{true, start_step::exec, EIO, -1};
            break;
        }
        if (got.failed)
            failure = got;
        else
            program_ = got.job;
    }
    close(report[0]);
    if (failure) {
        // The child has already exited or is exiting after reporting, so this blocking reap
        // returns.
        reap(true);
        std::error_code ignored;
        for (const auto& path : {answers_path_, output_path_, errors_path_, copy_}) fs::remove(path, ignored);
        throw start_failure(describe(*failure));
    }
}

running_program::~running_program() {
    if (!ended_) {
        // Under as_job the job is killed as well as its leader; the leader is reaped here and
        // waits for the job itself.
        if (program_ != child_) kill(program_, SIGKILL);
        kill(child_, SIGKILL);
        reap(true);
    }
    std::error_code ignored;
    for (const auto& path : {answers_path_, output_path_, errors_path_, copy_}) fs::remove(path, ignored);
}

// ended_ makes repeat calls return at once and keeps status_ for collect; without block, wait4
// returns 0 while the child runs, and that reads as false. ru_maxrss is in kilobytes on Linux.
bool running_program::reap(bool block) {
    if (ended_) return true;
    rusage usage{};
    pid_t got = 0;
    do {
        got = wait4(child_, &status_, block ? 0 : WNOHANG, &usage);
    } while (got < 0 && errno == EINTR);
    if (got != child_) return false;
    ended_ = true;
    peak_memory_kb_ = usage.ru_maxrss;
    return true;
}

bool running_program::running() { return !reap(false); }

launch_result running_program::collect() {
    launch_result result;
    // A child ended by a signal gets exit status -1; a normal exit gets signal 0.
    result.exit_status = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    result.peak_memory_kb = peak_memory_kb_;
    result.output = read_file(output_path_);
    result.errors = read_file(errors_path_);
    return result;
}

launch_result running_program::wait() {
    reap(true);
    return collect();
}

// Polls every 5 ms; on timeout the program keeps running until the destructor kills it.
std::optional<launch_result> running_program::wait_for(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return collect();
}

// These make launch::adjust functions, which run in the child after the fork.
std::function<bool()> closed_descriptor(int fd) {
    return [fd] { return close(fd) == 0; };
}

std::function<bool()> descriptor_on(int fd, const std::string& path, int flags) {
    return [fd, path, flags] {
        const int opened = open(path.c_str(), flags);
        if (opened < 0 || dup2(opened, fd) < 0) return false;
        close(opened);
        return true;
    };
}

launch_result launch_in(const fs::path& dir, std::string_view answers, const launch& how) {
    running_program program(dir, answers, how);
    // while_running gets the program's id (the job's under as_job) before the blocking wait.
    if (how.while_running) how.while_running(program.id());
    return program.wait();
}

bool strace_works() {
    scratch_dir dir;
    launch how;
    how.wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=read", "true"};
    // The built program is never reached: "true" is traced instead, with the
    // program's path as its ignored argument.
    try {
        // A missing strace fails at execvp, which the child reports, so the constructor throws.
        return launch_in(dir.path(), "", how).exit_status == 0;
    } catch (const start_failure&) {
        return false;  // no strace here at all
    }
}

process_view view_of(pid_t process) {
    const std::string proc = "/proc/" + std::to_string(process);
    process_view view;
    std::ifstream stat(proc + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The stat line reads "pid (name) state ..."; the last ')' is found because the name itself
    // may contain ')' or spaces, and the state letter follows it after one space.
    if (const auto name_end = line.rfind(')'); name_end != std::string::npos && name_end + 2 < line.size())
        view.state = line[name_end + 2];
    std::ifstream status(proc + "/status");
    for (std::string key; status >> key;)
        if (key == "VmHWM:") status >> view.peak_kb;
    return view;
}

}  // namespace zelvane::testing
