// The console dialogue: messages out, answers in, and the closing key wait.
//
// Messages are fixed texts whose "\n" is written as CR LF. When standard
// output is a terminal every message is flushed at once, so a prompt is seen
// before the program reads and the progress line before a long computation;
// redirected output is buffered and written out by the end of the run.
// Answers are read like scanf's "%s" and "%d": whitespace (space, tab, line
// feed, vertical tab, form feed, carriage return) is skipped first, and what
// follows the answer stays for the next read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "driver/render.hpp"

namespace zelvane {

// When the answers come from a file or a pipe, nobody can correct one that
// is refused, so the dialogue gives up after this many refused answers in a
// row (a name that does not open, a kind other than 1 or 2) ...
inline constexpr int most_refused_answers = 100;
// ... or when this many bytes of input since the last accepted answer,
// whitespace included, hold no whole answer (an answer may end on the last
// of them): `yes`, /dev/urandom or /dev/zero as standard input end the
// dialogue rather than feed it for ever. At a terminal it asks on.
inline constexpr std::uint64_t most_unanswered_bytes = 1 << 20;

// Why the dialogue gave up on its answers, if it did.
enum class answers_bound { none, refused_answers, unanswered_bytes };

struct console {
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    bool flush_each_message = false;
    // Where the first failure to write `out` is reported; nowhere when null.
    std::FILE* errors = nullptr;
    // Set by the first write to `out` that failed.
    bool output_failed = false;
    // The answers come from a file or a pipe: the bounds above hold.
    bool answers_bounded = false;
    // Since the last accepted answer: the answers refused and the bytes read.
    int refused_answers = 0;
    std::uint64_t unanswered_bytes = 0;
    // Set when a bound is reached; input then reads as ended.
    answers_bound gave_up = answers_bound::none;
};

// Standard input, output and error; messages are flushed when output is a
// terminal, and the answers are bounded when input is not one. Any of the
// three descriptors that the program was started without is opened on the
// null device first, so that no file the program opens later takes its
// place and receives the console's text. A write to a closed pipe or past
// the file-size limit fails with its error (EPIPE, EFBIG) instead of ending
// the process, so it is reported and the files are finished; the key wait
// gives those signals back their inherited actions.
console standard_console();

// Waits until the input `in`, opened without blocking, has bytes to read or
// has ended. False where that cannot be waited for.
bool wait_until_readable(std::FILE* in);

// Writes one message; "\n" becomes CR LF. Needs no memory of its own, so it
// can still say that memory ran out.
void show(console& con, std::string_view text);
// Writes one message with its conversions rendered: show(con, " n= %ld \n", {12L}).
void show(console& con, std::string_view pattern, std::initializer_list<format_arg> args);

// Writes one message on `errors` as well, at once ("\n" as CR LF): for a
// message that standard output would keep from the user, such as one about
// the file that standard output is. Nowhere when `errors` is null.
void show_on_errors(console& con, std::string_view text);

// Writes out the buffered messages. False when any message could not be
// written; the first such failure has been reported, once, as
// "\n Cannot write standard output: REASON \n" on `errors`.
[[nodiscard]] bool finish_output(console& con);

// "%s" with a bound: the next whitespace-free word, or nothing at the end of
// input. A word longer than `longest` bytes is used up whole and comes back
// cut to its first `longest` bytes, marked as cut.
struct word_answer {
    std::string text;
    bool cut = false;
};
std::optional<word_answer> read_word(console& con, std::size_t longest);

// Uses up the rest of the word at the front of the input, without skipping
// whitespace first: after "-" of "-abc", the "abc"; after "-" of "- 1",
// nothing.
void skip_rest_of_word(console& con);

// "%d": an optional sign and decimal digits. "2x" gives 2 and leaves "x";
// "x" gives no number and leaves "x" unread; "-x" uses up the sign.
struct integer_answer {
    enum class outcome { number, not_a_number, end_of_input };
    outcome kind = outcome::end_of_input;
    // The number read. One with more digits than fit is held at a value far
    // beyond any valid answer, and is still used up whole.
    long long value = 0;
};
integer_answer read_integer(console& con);

// True once a read of the input has failed (standard input a folder, say).
// Nothing is read after that: the answers end there, though not at the end
// of the input.
bool input_failed(const console& con);

// The dialogue accepted an answer: the bounds count afresh.
void answer_accepted(console& con);
// The dialogue refused an answer. False when that was one too many for
// bounded answers: the dialogue must end (gave_up says why).
[[nodiscard]] bool answer_refused(console& con);

// Waits for one key pressed on the terminal itself, not on standard input,
// with echo, line mode and the signal keys off (Ctrl+C is a key like any
// other) and the terminal's modes restored afterwards. A key typed earlier
// and not yet read ends the wait at once. Returns at once where no terminal
// can be opened. `prompt`, the closing prompt that standard output has just
// been given, is also written on the terminal when standard output is not
// that terminal, so that a run with its output redirected never waits
// unseen.
//
// A signal during the wait gives the terminal its modes back first: one that
// ends the process then ends it as it would have; a stop (SIGTSTP) stops it,
// and on SIGCONT the wait's modes are set again.
void wait_for_key(std::string_view prompt);

}  // namespace zelvane
