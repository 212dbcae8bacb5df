// The closing key wait, through a real pseudo-terminal: the program's
// standard input comes from a file, and the key comes from the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "tests/launch.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

using namespace std::chrono_literals;

class KeyWait : public ::testing::Test {
protected:
    void SetUp() override {
        testing::write_file(dir_ / "a.txt", testing::small_table);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    }

    void TearDown() override {
        program_.reset();  // ends a program still running
        close(master_);
        close(slave_);
    }

    struct start_options {
        // Standard output to a file instead of the terminal.
        bool output_to_file = false;
        // Started as a shell starts a job (see testing::launch::as_job).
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
        testing::launch how{.terminal = slave_, .as_job = options.as_job};
        how.adjust = [this, options] {
            if (options.answers_typed && dup2(slave_, STDIN_FILENO) < 0) return false;
            if (!options.output_to_file && dup2(slave_, STDOUT_FILENO) < 0) return false;
            close(master_);
            // The signals that end the program dump no core.
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (options.ignored_signal != 0) std::signal(options.ignored_signal, SIG_IGN);
            return true;
        };
        program_.emplace(dir_.path(), answers, how);
    }

    // The program's state letter in /proc: 'T' while it is stopped.
    char state() const { return testing::view_of(program_->id()).state; }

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
    bool start_and_reach_key_wait() { return start_and_reach_key_wait(start_options{}); }

    bool start_and_reach_key_wait(const start_options& options) {
        start(options);
        return screen_shows("Press any key to exit.") && waiting_for_key();
    }

    // The program ended normally with the completed run's status, 1, and gave
    // the terminal back.
    void expect_completed(const std::optional<testing::launch_result>& run) const {
        ASSERT_TRUE(run.has_value()) << "still running";
        EXPECT_EQ(run->exit_status, 1) << "signal " << run->signal;
        EXPECT_TRUE(modes_restored());
    }

    void type(const std::string& keys) const {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // How the run ended, or nothing if it is still running after a while.
    std::optional<testing::launch_result> finish() { return program_->wait_for(30s); }

    bool modes_restored() const {
        const termios t = modes();
        return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ISIG) != 0;
    }

    int pending_input() const {
        int bytes = 0;
        ioctl(slave_, FIONREAD, &bytes);
        return bytes;
    }

    static constexpr const char* answers = "a.txt 1 a.txt 1\n";
    testing::scratch_dir dir_;
    int master_ = -1;
    int slave_ = -1;
    std::optional<testing::running_program> program_;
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
    EXPECT_TRUE(program_->running());
    type("q");
    const auto run = finish();
    EXPECT_TRUE(run && run->exit_status >= 0);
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
    const auto run = finish();
    ASSERT_TRUE(run && run->exit_status >= 0);
    EXPECT_EQ(pending_input(), 0);
}

// Every signal whose default action ends the process: the ones a terminal
// or a shell sends, the ones a script or a timer sends, and the ones of a
// fault, which end it with a core dump.
TEST_F(KeyWait, TerminalGivenBackWhenEndedBySignal) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
                                    SIGXCPU, SIGPROF, SIGABRT, SIGSEGV, SIGRTMIN + 1}) {
        ASSERT_TRUE(start_and_reach_key_wait());
        kill(program_->id(), signal_number);
        const auto run = finish();
        ASSERT_TRUE(run.has_value()) << "still running";
        EXPECT_EQ(run->signal, signal_number) << run->exit_status;
        EXPECT_TRUE(modes_restored()) << signal_number;
        screen_.clear();
    }
}

TEST_F(KeyWait, IgnoredSignalStaysIgnored) {
    ASSERT_TRUE(start_and_reach_key_wait({.ignored_signal = SIGHUP}));
    kill(program_->id(), SIGHUP);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(program_->running());
    type("q");
    expect_completed(finish());
}

// Stopped, the terminal is the shell's again; continued, the wait takes it
// back and still ends at a key.
TEST_F(KeyWait, StopGivesTheTerminalBackAndContinueTakesItAgain) {
    ASSERT_TRUE(start_and_reach_key_wait({.as_job = true}));
    kill(program_->id(), SIGTSTP);
    ASSERT_TRUE(reaches_state('T'));
    EXPECT_TRUE(modes_restored());
    kill(program_->id(), SIGCONT);
    ASSERT_TRUE(waiting_for_key());
    type("q");
    expect_completed(finish());
}

// Standard output to a file, as in zelvane < answers > log: the closing
// prompt is shown on the terminal too, and the file holds exactly the bytes
// of a run without a terminal.
TEST_F(KeyWait, RedirectedOutputStillShowsThePromptOnTheTerminal) {
    ASSERT_TRUE(start_and_reach_key_wait({.output_to_file = true}));
    EXPECT_EQ(screen().find("zelvane"), std::string::npos) << screen_;
    EXPECT_EQ(count(screen_, "Press any key to exit."), 1U);
    type("q");
    const auto run = finish();
    expect_completed(run);
    ASSERT_TRUE(run.has_value());

    testing::scratch_dir without_terminal;
    testing::write_file(without_terminal / "a.txt", testing::small_table);
    EXPECT_EQ(run->output, testing::launch_in(without_terminal.path(), answers).output);
}

// Typed at the terminal, a sign alone is no kind; the question comes again,
// and the next line answers it.
TEST_F(KeyWait, LoneSignAtTheKindQuestionLeavesTheNextAnswer) {
    start({.answers_typed = true});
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
