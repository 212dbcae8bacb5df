// zelvane: multiplies a Fourier transform by a transfer function and turns
// the product back into time histories.
#include "driver/run.hpp"

int main(int argc, char** argv) {
    const std::span<char* const> arguments = argc > 0 ? std::span(argv + 1, argv + argc) : std::span<char* const>();
    return zelvane::run_program(arguments);
}
