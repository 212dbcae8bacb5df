#include "driver/run.hpp"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "driver/console.hpp"
#include "driver/cpu_count.hpp"
#include "driver/text_file.hpp"
#include "driver/usage.hpp"
#include "inverse/inverse.hpp"
#include "product/product.hpp"
#include "spectrum/spectrum.hpp"

namespace zelvane {
namespace {

// Shown when the system has no memory for what the run needs.
constexpr std::string_view out_of_memory_message = "\n Not enough memory to go on. \n";

void show_banner(console& con) {
    show(con, "\n\n\n\n zelvane,  ver 1.1,  May 31, 2004\n");
    show(con, "\n This program multiplies an input Fourier transform by");
    show(con, "\n a transfer function.");
    show(con, "\n\n\n");
    show(con, "\n The format for each file is: \n");
    show(con, " freq(Hz)   Real(units)  Imaginary(units)    \n");
    show(con, "\n The frequency spacing must be constant.\n");
}

// The stages in their fixed order; false as soon as one cannot go on.
bool run_stages(console& con) {
    // The run's tables, alive from here to the end of the computation.
    spectrum_table input_transform;
    spectrum_table transfer_function;
    product_table product;

    if (!load_table(con, input_transform, which_table::input_transform)) return false;
    if (!load_table(con, transfer_function, which_table::transfer_function)) return false;
    multiply_spectra(input_transform, transfer_function, product);
    if (!convert_to_full(con, product)) return false;

    // The outputs are held from here to the end of the computation. All three
    // are claimed, each judged by the file its open reached, before the first
    // of them is emptied; then all three are emptied before the first row, so
    // a run that stops early never leaves an older run's files beside its own.
    std::vector<opened_input> inputs;
    for (const spectrum_table* table : {&input_transform, &transfer_function})
        if (table->source) inputs.push_back(*table->source);
    const standard_files streams = standard_stream_files();
    output_claims outputs(std::move(inputs), streams);
    if (const auto refused =
            outputs.claim({response_file_name, time_history_file_name, real_history_file_name}, response_file_name)) {
        const std::string message = format("\n Cannot write %s: %s \n", {refused->name, refused->reason});
        show(con, message);
        // Shown on standard output alone, the message would go into the very
        // file it is about, where nobody looks for it.
        if (refused->is_standard_output && streams.error != streams.output) show_on_errors(con, message);
        return false;
    }
    if (!write_response(con, product, outputs)) return false;
    show(con, "\n\n Output Fourier transform file: %s \n", {response_file_name});
    show(con, "\n Calculating inverse..... ");
    // One computing thread for each CPU this process may use.
    if (!inverse_transform(con, default_inverse_options(usable_cpu_count()), outputs)) return false;
    show(con, "\n\n Output inverse Fourier transform file: %s \n", {real_history_file_name});
    return true;
}

// Memory has run out, in this thread or in one of the inverse's: says so
// after what has been shown and ends the run at once, needing no memory for
// either. No stage could go on without the memory, and a computing thread
// could not hand the failure back to the run. The locks on the outputs end
// with the process, and the outputs end after their last whole block.
[[noreturn]] void end_out_of_memory() {
    console con{nullptr, stdout};
    show(con, out_of_memory_message);
    std::fflush(stdout);
    std::_Exit(failed_status);
}

}  // namespace

int run_program() {
    std::set_new_handler(end_out_of_memory);
    console con = standard_console();
    show_banner(con);
    if (!run_stages(con)) {
        (void)finish_output(con);
        return failed_status;
    }
    constexpr std::string_view closing_prompt = "\n Press any key to exit.";
    show(con, closing_prompt);
    const bool shown = finish_output(con);
    wait_for_key(closing_prompt);
    return shown ? completed_status : failed_status;
}

int run_program(std::span<char* const> arguments) {
    const std::optional<std::string> answer = command_line_answer(arguments);
    if (!answer) return run_program();
    console con = standard_console();
    show(con, *answer);
    // An answer that could not be written is no answer: it is reported on
    // standard error, and the status says so, as after a run.
    return finish_output(con) ? answered_status : failed_status;
}

}  // namespace zelvane
