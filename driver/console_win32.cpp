// The console on Windows: standard streams in binary mode (the program
// writes its own CR LF, so none may be doubled, and no byte of the answers
// ends the input early) and the closing key wait on the console input buffer.
// Windows has no SIGPIPE or SIGXFSZ: a write to a closed pipe or a full disk
// fails with its error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "driver/console.hpp"
#include "driver/text.hpp"

namespace zelvane {
namespace {

// What the control handler needs to give the console back if the window is
// closed during the wait. It is set only while the wait is in progress.
HANDLE waiting_input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

BOOL WINAPI restore_on_close(DWORD) {
    if (waiting_input != INVALID_HANDLE_VALUE) SetConsoleMode(waiting_input, saved_mode);
    return FALSE;
}

bool is_modifier_or_lock(WORD key) {
    switch (key) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

bool is_function_cursor_or_editing(WORD key) {
    if (key >= VK_F1 && key <= VK_F24) return true;
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_INSERT:
        case VK_DELETE:
            return true;
        default:
            return false;
    }
}

// A key press that ends the wait: down, not a modifier or lock key alone,
// and either a character or a function, cursor or editing key.
bool ends_wait(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) return false;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown || is_modifier_or_lock(key.wVirtualKeyCode)) return false;
    return key.uChar.UnicodeChar != 0 || is_function_cursor_or_editing(key.wVirtualKeyCode);
}

// Writes `text` on the console's screen with "\n" as CR LF, as on standard
// output, when standard output is not that screen.
void show_on_console(std::string_view text) {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return;
    const auto put = [screen](std::string_view bytes) {
        DWORD written = 0;
        return WriteFile(screen, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    };
    put_crlf(text, put);
    CloseHandle(screen);
}

// A process may be started without a handle for a standard stream. Its
// stream then fails at every use: it is opened on the null device instead,
// as on POSIX systems.
void open_missing_standard_streams() {
    const struct {
        std::FILE* stream;
        const char* mode;
    } streams[] = {{stdin, "rb"}, {stdout, "wb"}, {stderr, "wb"}};
    for (const auto& s : streams) {
        const int fd = _fileno(s.stream);
        const intptr_t handle = fd < 0 ? -1 : _get_osfhandle(fd);
        if (handle == 0 || handle == -1 || handle == -2) std::freopen("NUL", s.mode, s.stream);
    }
}

}  // namespace

console standard_console() {
    open_missing_standard_streams();
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    console con{stdin, stdout, _isatty(_fileno(stdout)) != 0, stderr};
    con.answers_bounded = _isatty(_fileno(stdin)) == 0;
    return con;
}

// The C runtime's standard input always blocks, so there is nothing to wait
// for: a read that failed has failed.
bool wait_until_readable(std::FILE*) { return false; }

void wait_for_key(std::string_view prompt) {
    std::fflush(stdout);
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        CloseHandle(input);
        return;
    }
    show_on_console(prompt);
    saved_mode = mode;
    waiting_input = input;
    SetConsoleCtrlHandler(restore_on_close, TRUE);
    // No echo, no line input, and Ctrl+C as an ordinary key. Events queued
    // before the wait stay queued: the first key among them ends it at once.
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));

    INPUT_RECORD record{};
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1 && !ends_wait(record)) {
    }

    SetConsoleMode(input, saved_mode);
    SetConsoleCtrlHandler(restore_on_close, FALSE);
    waiting_input = INVALID_HANDLE_VALUE;
    CloseHandle(input);
}

}  // namespace zelvane
