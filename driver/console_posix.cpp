// The console on POSIX systems: standard streams and the closing key wait
// on the terminal.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "driver/console.hpp"
#include "driver/text.hpp"

namespace zelvane {
namespace {

// What a signal handler needs to give the terminal back and to take it again
// after a stop. A handler can reach nothing else, so this is the one piece of
// state outside the run's tables; it is set only while the wait is in
// progress.
volatile std::sig_atomic_t saved_fd = -1;
termios saved_modes{};
termios wait_modes{};

// The signals whose default action ends the process (and that a process can
// catch), besides the real-time ones.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGXFSZ, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Every handler leaves errno as it found it: the wait's read looks at errno.
class errno_kept {
public:
    errno_kept() : saved_(errno) {}
    errno_kept(const errno_kept&) = delete;
    errno_kept& operator=(const errno_kept&) = delete;
    ~errno_kept() { errno = saved_; }

private:
    int saved_;
};

void set_modes(const termios& modes) {
    if (saved_fd >= 0) tcsetattr(saved_fd, TCSANOW, &modes);
}

extern "C" void restore_and_reraise(int signal_number) {
    const errno_kept kept;
    set_modes(saved_modes);
    // Blocked until this handler returns, and then the default action ends
    // the process by this signal.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

extern "C" void restore_and_stop(int signal_number);

void catch_stop() {
    struct sigaction stop {};
    stop.sa_handler = restore_and_stop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
}

extern "C" void restore_and_stop(int signal_number) {
    const errno_kept kept;
    set_modes(saved_modes);
    // Stop as the default action would. The system discards the stop when no
    // shell could continue the process (an orphaned process group); then the
    // wait simply goes on.
    std::signal(signal_number, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(signal_number);
    // Continued.
    catch_stop();
    set_modes(wait_modes);
}

// Continued after any stop, also one this program cannot catch (SIGSTOP):
// the shell has had the terminal meanwhile and set its own modes. In the
// background, setting them stops the process again until it is brought to
// the foreground, as for any program that needs the terminal.
extern "C" void take_terminal_again(int) {
    const errno_kept kept;
    set_modes(wait_modes);
}

// A key that sends several bytes (an arrow key's escape sequence, a UTF-8
// character) arrives as one burst; read the rest of it so that none of it is
// left behind for the shell.
void drain_burst(int fd) {
    constexpr int burst_gap_ms = 30;
    pollfd p{fd, POLLIN, 0};
    char rest[64];
    while (poll(&p, 1, burst_gap_ms) == 1 && (p.revents & POLLIN) != 0) {
        if (read(fd, rest, sizeof rest) <= 0) return;
    }
}

// Whether standard output is the process's own terminal, the one /dev/tty
// opens: only that terminal knows this process's session.
bool output_is_the_terminal() { return isatty(STDOUT_FILENO) != 0 && tcgetsid(STDOUT_FILENO) == getsid(0); }

// Writes `text` on the terminal with "\n" as CR LF, as on standard output.
void write_on_terminal(int fd, std::string_view text) {
    const auto put = [fd](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = write(fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    };
    put_crlf(text, put);
}

// A process may be started with a standard descriptor closed. The next file
// it opened would then take that number: console text would land in an
// output file, or a read of standard input would read an input table.
void open_missing_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// A write to a pipe whose reader has gone, or past the limit on a file's
// size, would end the process by SIGPIPE or SIGXFSZ with nothing said and
// the files cut off mid-row. Ignored, the write fails with EPIPE or EFBIG
// and is reported like any other. The inherited actions are kept for the
// key wait, which writes nothing more and ends by such a signal as it always
// has.
struct sigaction inherited_pipe_action {};
struct sigaction inherited_size_action {};
bool write_signals_ignored = false;

void ignore_write_signals() {
    if (write_signals_ignored) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    write_signals_ignored = sigaction(SIGPIPE, &ignore, &inherited_pipe_action) == 0 &&
                            sigaction(SIGXFSZ, &ignore, &inherited_size_action) == 0;
}

void restore_write_signals() {
    if (!write_signals_ignored) return;
    sigaction(SIGPIPE, &inherited_pipe_action, nullptr);
    sigaction(SIGXFSZ, &inherited_size_action, nullptr);
    write_signals_ignored = false;
}

// The handlers of the wait, and what they replaced.
class wait_handlers {
public:
    wait_handlers() {
        sigemptyset(&handled_);
        for_each_signal([&](int s) { sigaddset(&handled_, s); });
        sigaddset(&handled_, SIGTSTP);
        sigaddset(&handled_, SIGCONT);

        struct sigaction action {};
        // While one handler runs, the others wait.
        action.sa_mask = handled_;
        action.sa_handler = restore_and_reraise;
        for_each_signal([&](int s) { install(s, action); });
        action.sa_handler = restore_and_stop;
        install(SIGTSTP, action);
        action.sa_handler = take_terminal_again;
        install(SIGCONT, action);
    }
    wait_handlers(const wait_handlers&) = delete;
    wait_handlers& operator=(const wait_handlers&) = delete;
    // A signal held back by hold() arrives after this, under the action it
    // had before the wait.
    ~wait_handlers() {
        for (int s = 1; s < NSIG; ++s)
            if (replaced_[s]) sigaction(s, &previous_[s], nullptr);
        if (holding_) sigprocmask(SIG_SETMASK, &unheld_, nullptr);
    }

    // Holds every handled signal back, so that none can set the wait's modes
    // again once the wait has given the terminal back.
    void hold() { holding_ = sigprocmask(SIG_BLOCK, &handled_, &unheld_) == 0; }

private:
    template <typename Use>
    static void for_each_signal(Use use) {
        for (const int s : ending_signals) use(s);
#ifdef SIGRTMIN
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) use(s);
#endif
    }

    // A signal the process was told to ignore (nohup, a shell's background
    // job) stays ignored.
    void install(int s, const struct sigaction& action) {
        if (s <= 0 || s >= NSIG || sigaction(s, nullptr, &previous_[s]) != 0) return;
        if ((previous_[s].sa_flags & SA_SIGINFO) == 0 && previous_[s].sa_handler == SIG_IGN) return;
        replaced_[s] = sigaction(s, &action, nullptr) == 0;
    }

    sigset_t handled_{};
    sigset_t unheld_{};
    bool holding_ = false;
    std::array<struct sigaction, NSIG> previous_{};
    std::array<bool, NSIG> replaced_{};
};

}  // namespace

console standard_console() {
    open_missing_standard_descriptors();
    ignore_write_signals();
    console con{stdin, stdout, isatty(fileno(stdout)) != 0, stderr};
    con.answers_bounded = isatty(fileno(stdin)) == 0;
    return con;
}

bool wait_until_readable(std::FILE* in) {
    pollfd p{fileno(in), POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&p, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

void wait_for_key(std::string_view prompt) {
    std::fflush(stdout);
    restore_write_signals();
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;

    termios modes{};
    if (tcgetattr(fd, &modes) != 0) {
        close(fd);
        return;
    }
    if (!output_is_the_terminal()) write_on_terminal(fd, prompt);

    // No echo, no line editing, no signal keys (Ctrl+C arrives as byte 3) and
    // no flow control (Ctrl+S is a key too). TCSANOW keeps keys typed during
    // the computation queued: the first of them ends the wait at once.
    saved_modes = modes;
    modes.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    wait_modes = modes;
    saved_fd = fd;
    {
        wait_handlers handlers;
        set_modes(wait_modes);

        char key = 0;
        ssize_t got = 0;
        do {
            got = read(fd, &key, 1);
        } while (got < 0 && errno == EINTR);
        if (got == 1) drain_burst(fd);

        handlers.hold();
        set_modes(saved_modes);
        saved_fd = -1;
    }
    close(fd);
}

}  // namespace zelvane
