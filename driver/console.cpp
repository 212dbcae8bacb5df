#include "driver/console.hpp"

#include <cerrno>
#include <cstring>
#include <limits>

#include "driver/text.hpp"

namespace zelvane {
namespace {

// The next byte of the input, or EOF. After a failed read the input is read
// no further: bytes that a later read returned would not follow on from the
// last one read. An input opened without blocking that has nothing yet is
// waited for. Bounded answers end once too many bytes held no answer: an
// answer may end on the last byte within the bound, so the byte after it
// is still read, to end the answer and be put back; only a byte past the
// bound that was used up, not put back, ends the answers.
int next_byte(console& con) {
    if (con.gave_up != answers_bound::none) return EOF;
    if (con.answers_bounded && con.unanswered_bytes > most_unanswered_bytes) {
        con.gave_up = answers_bound::unanswered_bytes;
        return EOF;
    }
    for (;;) {
        if (std::ferror(con.in) != 0) return EOF;
        errno = 0;
        const int c = std::getc(con.in);
        if (c != EOF) {
            ++con.unanswered_bytes;
            return c;
        }
        const bool not_yet = std::ferror(con.in) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (!not_yet || !wait_until_readable(con.in)) return EOF;
        std::clearerr(con.in);
    }
}

void put_back(console& con, int c) {
    std::ungetc(c, con.in);
    --con.unanswered_bytes;
}

// Skips whitespace and returns the first other character, still unread, or
// EOF.
int peek_past_space(console& con) {
    int c = next_byte(con);
    while (c != EOF && is_space(c)) c = next_byte(con);
    if (c != EOF) put_back(con, c);
    return c;
}

// The stream's own error flag records a failure.
void write_crlf(std::FILE* out, std::string_view text) {
    put_crlf(text, [out](std::string_view piece) {
        std::fwrite(piece.data(), 1, piece.size(), out);
        return true;
    });
}

// Reports the first failed write of the output, once, with the system's
// reason; errno still holds it.
void note_output_failure(console& con) {
    if (con.output_failed || std::ferror(con.out) == 0) return;
    con.output_failed = true;
    if (con.errors == nullptr) return;
    const int error = errno;
    write_crlf(con.errors, "\n Cannot write standard output: ");
    write_crlf(con.errors, error != 0 ? std::strerror(error) : "the system gives no reason");
    write_crlf(con.errors, " \n");
    std::fflush(con.errors);
}

}  // namespace

void show(console& con, std::string_view text) {
    write_crlf(con.out, text);
    if (con.flush_each_message) std::fflush(con.out);
    note_output_failure(con);
}

void show_on_errors(console& con, std::string_view text) {
    if (con.errors == nullptr) return;
    write_crlf(con.errors, text);
    std::fflush(con.errors);
}

bool finish_output(console& con) {
    std::fflush(con.out);
    note_output_failure(con);
    return !con.output_failed;
}

void show(console& con, std::string_view pattern, std::initializer_list<format_arg> args) {
    show(con, format(pattern, args));
}

std::optional<word_answer> read_word(console& con, std::size_t longest) {
    if (peek_past_space(con) == EOF) return std::nullopt;
    word_answer word;
    int c = next_byte(con);
    while (c != EOF && !is_space(c)) {
        if (word.text.size() < longest)
            word.text.push_back(static_cast<char>(c));
        else
            word.cut = true;
        c = next_byte(con);
    }
    // A word cut short by the bound is no answer.
    if (con.gave_up != answers_bound::none) return std::nullopt;
    if (c != EOF) put_back(con, c);
    return word;
}

void skip_rest_of_word(console& con) {
    int c = next_byte(con);
    while (c != EOF && !is_space(c)) c = next_byte(con);
    if (c != EOF) put_back(con, c);
}

integer_answer read_integer(console& con) {
    using outcome = integer_answer::outcome;
    if (peek_past_space(con) == EOF) return {outcome::end_of_input, 0};

    int c = next_byte(con);
    const bool negative = c == '-';
    if (c == '+' || c == '-') c = next_byte(con);
    if (!is_digit(c)) {
        if (con.gave_up != answers_bound::none) return {outcome::end_of_input, 0};
        if (c != EOF) put_back(con, c);
        return {outcome::not_a_number, 0};
    }

    constexpr long long limit = std::numeric_limits<long long>::max() / 10 - 1;
    long long value = 0;
    while (is_digit(c)) {
        if (value < limit) value = value * 10 + (c - '0');
        c = next_byte(con);
    }
    // A number cut short by the bound is no answer.
    if (con.gave_up != answers_bound::none) return {outcome::end_of_input, 0};
    if (c != EOF) put_back(con, c);
    return {outcome::number, negative ? -value : value};
}

bool input_failed(const console& con) { return std::ferror(con.in) != 0; }

void answer_accepted(console& con) {
    con.refused_answers = 0;
    con.unanswered_bytes = 0;
}

bool answer_refused(console& con) {
    ++con.refused_answers;
    if (!con.answers_bounded || con.refused_answers < most_refused_answers) return true;
    con.gave_up = answers_bound::refused_answers;
    return false;
}

}  // namespace zelvane
