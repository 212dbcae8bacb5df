// The run: banner, the two tables, the product, the response file, the
// inverse and the closing key wait, each once and in that order.
#pragma once

#include <span>
#include <string_view>

namespace zelvane {

// Exit status of a run that reaches the closing prompt, whatever the stages
// reported on the way.
inline constexpr int completed_status = 1;
// Exit status of a run ended early (no input left, an input or output file
// that could not be read or written, no memory left), or of a run whose
// standard output could not be written.
inline constexpr int failed_status = 2;

// Exit status after --help or --version, when the answer was written.
inline constexpr int answered_status = 0;

// Runs the whole program on standard input and output; returns the exit
// status.
int run_program();

// The program for its command line `arguments` (without the program's
// name): "--help" or "--version" alone shows its answer on standard output
// and returns answered_status (failed_status when standard output could not
// be written), reading and writing nothing else; any other command line is
// run_program().
int run_program(std::span<char* const> arguments);

}  // namespace zelvane
