// Characters as scanf's conversions class them in the C locale, whatever
// the user's locale. The dialogue's words, the input tables' numbers and the
// system's own text files are all read by these.
#pragma once

namespace zelvane {

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// 0 to 9.
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace zelvane
