// Text as the program reads and writes it. Characters are classed as
// scanf's conversions class them in the C locale, whatever the user's
// locale: the dialogue's words, the input tables' numbers and the system's
// own text files are all read by these. Every line feed the program writes,
// on its console or in its files, becomes CR LF.
#pragma once

#include <string_view>

namespace zelvane {

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// 0 to 9.
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Hands `text` to `put` in pieces as it is written out: each "\n" becomes
// the two bytes CR LF (13, 10) and no other byte changes. Stops at the
// first piece `put` refuses (returns false); true when it took them all.
// Nothing is allocated, so a message can be written when memory has run
// out.
template <class Put>
bool put_crlf(std::string_view text, Put&& put) {
    for (auto lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        if (!put(text.substr(0, lf)) || !put(std::string_view("\r\n"))) return false;
        text.remove_prefix(lf + 1);
    }
    return text.empty() || put(text);
}

}  // namespace zelvane
