#include "spectrum/spectrum.hpp"

#include <algorithm>
#include <string>

namespace zelvane {
namespace {

// Shown when standard input ends before the dialogue has all four answers.
constexpr std::string_view input_ended_message = "\n Input ended before every answer was given. \n";

struct dialogue_texts {
    std::string_view file_prompt;
    std::string_view report;
};

dialogue_texts texts_for(which_table which) {
    if (which == which_table::input_transform)
        return {"\n Enter the input Fourier transform filename. \n", "\n delta_f1 = %12.4g   last1 = %ld \n"};
    return {"\n\n\n Enter the transfer function filename. \n", "\n delta_f2 = %12.4g   last2 = %ld\n"};
}

// Opens an input by its name. A name holding a NUL byte names no file: the
// system would see only the part before it.
std::FILE* open_for_reading(const std::string& name) {
    if (name.find('\0') != std::string::npos) return nullptr;
    return open_input(name.c_str(), true);
}

// Asks for a name until one opens; nothing at the end of input. The name in
// a message is what "%s" shows of it: the bytes before any NUL byte.
std::FILE* ask_for_file(console& con, std::string_view prompt, std::string& name) {
    for (;;) {
        show(con, prompt);
        // A longer name never opens, so it is read no further than this.
        auto word = read_word(con, longest_file_name());
        if (!word) return nullptr;
        name = std::move(word->text);
        std::FILE* file = word->cut ? nullptr : open_for_reading(name);
        if (file != nullptr) {
            answer_accepted(con);
            show(con, " File: %s opened. \n", {name});
            return file;
        }
        show(con, " Failed to open file: %s \n", {std::string_view(name.c_str())});
        if (!answer_refused(con)) return nullptr;
    }
}

// Asks for the kind until the answer is 1 or 2. Of an answer that is no
// number, the rest of its word is used up too ("-abc": the sign, then
// "abc"), but never the next word: after a sign standing alone, the next
// answer is still the kind's. Every question consumes input, so the end of
// input ends the loop.
std::optional<transform_kind> ask_for_kind(console& con) {
    using outcome = integer_answer::outcome;
    for (;;) {
        show(con, "\n\n Enter the Fourier transform type \n");
        show(con, " 1 = half-sided (extends only to the Nyquist frequency) \n");
        show(con, " 2 = full-sided (extends to twice the Nyquist frequency) \n");
        const integer_answer answer = read_integer(con);
        switch (answer.kind) {
            case outcome::end_of_input:
                return std::nullopt;
            case outcome::not_a_number:
                skip_rest_of_word(con);
                break;
            case outcome::number:
                if (answer.value == 1 || answer.value == 2) {
                    answer_accepted(con);
                    return answer.value == 1 ? transform_kind::half_sided : transform_kind::full_sided;
                }
                break;
        }
        if (!answer_refused(con)) return std::nullopt;
    }
}

// The answers ran out: at the end of standard input, at a read of it that
// failed, or at a bound on answers that nobody can correct.
void report_end_of_answers(console& con) {
    switch (con.gave_up) {
        case answers_bound::refused_answers:
            show(con, "\n The dialogue ends: %ld answers in a row were refused. \n",
                 {static_cast<long>(most_refused_answers)});
            return;
        case answers_bound::unanswered_bytes:
            show(con, "\n The dialogue ends: %ld bytes of input held no answer. \n",
                 {static_cast<long>(most_unanswered_bytes)});
            return;
        case answers_bound::none:
            break;
    }
    if (input_failed(con))
        show(con, " Failed to read file: %s \n", {"standard input"});
    else
        show(con, input_ended_message);
}

}  // namespace

bool load_table(console& con, spectrum_table& table, which_table which) {
    const dialogue_texts texts = texts_for(which);
    std::string name;
    std::FILE* file = ask_for_file(con, texts.file_prompt, name);
    if (file == nullptr) {
        report_end_of_answers(con);
        return false;
    }
    const auto kind = ask_for_kind(con);
    if (!kind) {
        std::fclose(file);
        report_end_of_answers(con);
        return false;
    }
    table.kind = *kind;
    table.source = input_facts(file, name);

    std::fill(table.frequencies.begin(), table.frequencies.end(), 0.0F);
    std::fill(table.values.begin(), table.values.end(), complex_value{});
    bool read_failed = false;
    table.count = read_rows(file, std::span(table.frequencies).first(table_capacity),
                            std::span(table.values).first(table_capacity), read_failed);
    std::fclose(file);
    if (read_failed) {
        show(con, " Failed to read file: %s \n", {name});
        return false;
    }

    // The two floats are widened before they are subtracted.
    table.spacing = static_cast<double>(table.frequencies[1]) - static_cast<double>(table.frequencies[0]);
    show(con, texts.report, {table.spacing, static_cast<long>(table.count)});
    return true;
}

}  // namespace zelvane
