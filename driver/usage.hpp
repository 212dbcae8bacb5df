// The command line's two options. The program is driven by its dialogue;
// "--help" and "--version", each as the only argument, are the one way to
// ask it something else, and any other command line runs the dialogue with
// its arguments ignored, as it always has.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace zelvane {

// What to show instead of a run: the usage text for "--help", "zelvane 1.1\n"
// for "--version"; nothing for any other command line ("--helpx", "x",
// "--help x"). `arguments` leaves out the program's name. Line breaks are
// "\n", for the console to write as CR LF.
std::optional<std::string> command_line_answer(std::span<char* const> arguments);

}  // namespace zelvane
