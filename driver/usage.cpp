/*
 * Answers the two informational options with fixed text and leaves every other command line to the
 * dialogue: command_line_answer compares the single argument exactly with each option and builds
 * its reply from the usage text or the version constant.
 */
#include "driver/usage.hpp"

#include <string_view>

namespace zelvane {
namespace {

// The project's version, set once in CMakeLists.txt.
constexpr std::string_view version = ZELVANE_VERSION;

constexpr std::string_view usage =
    "Usage: zelvane\n"
    "       zelvane --help | --version\n"
    "\n"
    "zelvane multiplies the Fourier transform of a signal by a transfer\n"
    "function and turns the product back into time histories. It asks, on\n"
    "standard input, for the two spectrum files (rows of frequency in Hz,\n"
    "real part, imaginary part): for each its name, then 1 for a half-sided\n"
    "table (up to the Nyquist frequency) or 2 for a full-sided one. It writes\n"
    "into the current directory:\n"
    "  fourier_response.txt  the full-sided product: frequency, real, imaginary\n"
    "  inv_fourier.out       the time history: time (s), real, imaginary\n"
    "  real_inv.out          the time history: time (s), real\n"
    "and then waits for a key on the terminal.\n"
    "\n"
    "Exit status: 1 for a completed run, 2 for a run that could not go on,\n"
    "0 for --help and --version.\n"
    "\n"
    "The manual: man zelvane\n";

}  // namespace

std::optional<std::string> command_line_answer(std::span<char* const> arguments) {
    // Only a single argument can match, so an empty command line or one like "--help x" yields
    // nothing and the dialogue runs.
    if (arguments.size() != 1) return std::nullopt;
    const std::string_view option = arguments[0];
    // The comparisons are exact and case-sensitive, so "--helpx", "-h" or "--HELP" fall through to
    // nothing.
    if (option == "--help") return std::string(usage);
    if (option == "--version") return "zelvane " + std::string(version) + "\n";
    return std::nullopt;
}

}  // namespace zelvane
