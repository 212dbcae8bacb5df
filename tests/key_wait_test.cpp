// The closing key wait, through a real pseudo-terminal: the program's
// standard input comes from a file, and the key comes from the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support.hpp"

namespace zelvane {
namespace {

using namespace std::chrono_literals;

class KeyWait : public ::testing::Test {
protected:
    void SetUp() override {
        testing::write_file(dir_ / "a.txt", "0 1 0\n1 2 0\n2 3 0\n");
        testing::write_file(dir_ / "answers", "a.txt 1 a.txt 1\n");
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    }

    void TearDown() override {
        if (program_ > 0 && program_ != child_) kill(program_, SIGKILL);
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    struct start_options {
        // Standard output to the file "stdout" in the test's folder instead of
        // the terminal.
        bool output_to_file = false;
        // Started as a shell starts a job: in a process group of its own, in
        // the terminal's foreground, under a session leader that waits for
        // it. Only such a process can be stopped by SIGTSTP; the system
        // discards the stop for a process that no shell could continue.
        bool as_job = false;
        // A signal the program inherits as ignored, as nohup does with SIGHUP.
        int ignored_signal = 0;
        // The answers typed on the terminal instead of read from a file.
        bool answers_typed = false;
    };

    // Starts the program with the pseudo-terminal as its controlling
    // terminal and standard output, and standard input from the answers.
    void start() { start(start_options{}); }

    void start(const start_options& options) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            close(report[0]);
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            const int answers = options.answers_typed ? dup(slave_) : open((dir_ / "answers").c_str(), O_RDONLY);
            const int output = options.output_to_file
                                   ? open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                   : dup(slave_);
            if (answers < 0 || output < 0 || chdir(dir_.path().c_str()) != 0) _exit(126);
            dup2(answers, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            close(master_);
            // The signals that end the program dump no core.
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (options.ignored_signal != 0) std::signal(options.ignored_signal, SIG_IGN);
            pid_t program = getpid();
            if (options.as_job) {
                program = fork();
                if (program < 0) _exit(126);
                if (program > 0) {
                    [[maybe_unused]] const ssize_t sent = write(report[1], &program, sizeof program);
                    int status = 0;
                    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
                    }
                    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
                }
                setpgid(0, 0);
                std::signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(slave_, getpid());
                std::signal(SIGTTOU, SIG_DFL);
            } else {
                [[maybe_unused]] const ssize_t sent = write(report[1], &program, sizeof program);
            }
            close(report[1]);
            execl(ZELVANE_BINARY, "zelvane", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]);
        ASSERT_EQ(read(report[0], &program_, sizeof program_), static_cast<ssize_t>(sizeof program_));
        close(report[0]);
    }

    // The program's state letter in /proc: 'T' while it is stopped.
    char state() const {
        std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto name_end = line.rfind(')');
        return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
    }

    bool reaches_state(char wanted) const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (state() != wanted) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Everything the terminal has been sent so far.
    std::string screen() {
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 0) != 1) return screen_;
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return screen_;
            screen_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Reads the screen side until `text` has appeared.
    bool screen_shows(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (screen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) == 1) {
                char buffer[4096];
                const ssize_t got = read(master_, buffer, sizeof buffer);
                if (got > 0) screen_.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return true;
    }

    termios modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // Waits until the program has switched echo and line mode off.
    bool waiting_for_key() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((modes().c_lflag & (ECHO | ICANON)) != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Starts the program and waits until it shows the closing prompt and has
    // switched the terminal's modes off for the key wait.
    bool start_and_reach_key_wait() {
        start();
        return screen_shows("Press any key to exit.") && waiting_for_key();
    }

    // The program ended normally with the completed run's status, 1, and gave
    // the terminal back.
    void expect_completed(int status) const {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(modes_restored());
    }

    void type(const std::string& keys) const {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // The child's wait status, or -1 if it is still running after a while.
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (waitpid(child_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(5ms);
        }
        child_ = -1;
        program_ = -1;
        return status;
    }

    bool modes_restored() const {
        const termios t = modes();
        return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ISIG) != 0;
    }

    int pending_input() const {
        int bytes = 0;
        ioctl(slave_, FIONREAD, &bytes);
        return bytes;
    }

    testing::scratch_dir dir_;
    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    // The program itself: the child, or the child's child when started as
    // a job.
    pid_t program_ = -1;
    std::string screen_;
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST_F(KeyWait, CtrlCIsAnOrdinaryKey) {
    ASSERT_TRUE(start_and_reach_key_wait());
    type("\x03");
    expect_completed(finish());
}

TEST_F(KeyWait, ShiftAloneSendsNothingAndDoesNotEndTheWait) {
    ASSERT_TRUE(start_and_reach_key_wait());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0);
    type("q");
    EXPECT_TRUE(WIFEXITED(finish()));
}

TEST_F(KeyWait, KeyTypedEarlierEndsTheWaitAtOnce) {
    type("x");
    start();
    ASSERT_TRUE(screen_shows("Press any key to exit."));
    expect_completed(finish());
}

TEST_F(KeyWait, WholeEscapeSequenceIsTaken) {
    ASSERT_TRUE(start_and_reach_key_wait());
    type("\x1b[A");
    ASSERT_TRUE(WIFEXITED(finish()));
    EXPECT_EQ(pending_input(), 0);
}

// Every signal whose default action ends the process: the ones a terminal
// or a shell sends, the ones a script or a timer sends, and the ones of a
// fault, which end it with a core dump.
TEST_F(KeyWait, TerminalGivenBackWhenEndedBySignal) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
                                    SIGXCPU, SIGPROF, SIGABRT, SIGSEGV, SIGRTMIN + 1}) {
        ASSERT_TRUE(start_and_reach_key_wait());
        kill(child_, signal_number);
        const int status = finish();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_TRUE(modes_restored()) << signal_number;
        screen_.clear();
    }
}

TEST_F(KeyWait, IgnoredSignalStaysIgnored) {
    start_options options;
    options.ignored_signal = SIGHUP;
    start(options);
    ASSERT_TRUE(screen_shows("Press any key to exit.") && waiting_for_key());
    kill(program_, SIGHUP);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0);
    type("q");
    expect_completed(finish());
}

// Stopped, the terminal is the shell's again; continued, the wait takes it
// back and still ends at a key.
TEST_F(KeyWait, StopGivesTheTerminalBackAndContinueTakesItAgain) {
    start_options options;
    options.as_job = true;
    start(options);
    ASSERT_TRUE(screen_shows("Press any key to exit.") && waiting_for_key());
    kill(program_, SIGTSTP);
    ASSERT_TRUE(reaches_state('T'));
    EXPECT_TRUE(modes_restored());
    kill(program_, SIGCONT);
    ASSERT_TRUE(waiting_for_key());
    type("q");
    expect_completed(finish());
}

// Standard output to a file, as in zelvane < answers > log: the closing
// prompt is shown on the terminal too, and the file holds exactly the bytes
// of a run without a terminal.
TEST_F(KeyWait, RedirectedOutputStillShowsThePromptOnTheTerminal) {
    start_options options;
    options.output_to_file = true;
    start(options);
    ASSERT_TRUE(screen_shows("Press any key to exit.") && waiting_for_key());
    EXPECT_EQ(screen().find("zelvane"), std::string::npos) << screen_;
    EXPECT_EQ(count(screen_, "Press any key to exit."), 1U);
    type("q");
    expect_completed(finish());

    testing::scratch_dir without_terminal;
    testing::write_file(without_terminal / "a.txt", testing::read_file(dir_ / "a.txt"));
    const testing::run_result plain =
        testing::run_program_in(without_terminal.path(), testing::read_file(dir_ / "answers"));
    EXPECT_EQ(testing::read_file(dir_ / "stdout"), plain.output);
}

// Typed at the terminal, a sign alone is no kind; the question comes again,
// and the next line answers it.
TEST_F(KeyWait, LoneSignAtTheKindQuestionLeavesTheNextAnswer) {
    start_options options;
    options.answers_typed = true;
    start(options);
    ASSERT_TRUE(screen_shows("filename. "));
    type("a.txt\n");
    ASSERT_TRUE(screen_shows("twice the Nyquist frequency) "));
    type("-\n");
    type("1\n");
    ASSERT_TRUE(screen_shows("last1 = 3 "));
    EXPECT_EQ(count(screen_, "Enter the Fourier transform type"), 2U) << screen_;
    type("a.txt\n1\n");
    ASSERT_TRUE(screen_shows("Press any key to exit.") && waiting_for_key());
    type("q");
    expect_completed(finish());
}

TEST_F(KeyWait, PromptShownOnceWhenOutputIsTheTerminal) {
    ASSERT_TRUE(start_and_reach_key_wait());
    EXPECT_EQ(count(screen(), "Press any key to exit."), 1U) << screen_;
    type("q");
    expect_completed(finish());
}

}  // namespace
}  // namespace zelvane
