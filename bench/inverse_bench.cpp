// The inverse for n = 5,000 and 20,000 rows, side by side in one run: the
// plain one-thread loop (a library sine and cosine call for every term),
// the inverse as it was built on the library's sine and cosine (all threads
// and the doubling chain), and the program's inverse with its own correctly
// rounded sine-cosine, each on one thread and on all threads; the program
// also without the chain, and on its narrower paths.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "inverse/inverse.hpp"
#include "tests/reference/reference.hpp"

namespace zelvane {
namespace {

std::vector<complex_value> spectrum_of(std::size_t n) {
    std::mt19937 rng(1);
    std::normal_distribution<float> value(0.0F, 1.0F);
    std::vector<complex_value> spectrum(n);
    for (auto& v : spectrum) v = {value(rng), value(rng)};
    return spectrum;
}

unsigned all_threads() { return default_inverse_options().threads; }

void BM_InversePlainLoop(benchmark::State& state) {
    const auto spectrum = spectrum_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(reference::library_plain_inverse_sums(spectrum));
}
BENCHMARK(BM_InversePlainLoop)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Arguments: rows, threads (0 for all).
void BM_InverseLibrarySinCos(benchmark::State& state) {
    const auto spectrum = spectrum_of(static_cast<std::size_t>(state.range(0)));
    const unsigned threads = state.range(1) == 0 ? all_threads() : static_cast<unsigned>(state.range(1));
    state.counters["threads"] = threads;
    for (auto _ : state) benchmark::DoNotOptimize(reference::library_inverse_sums(spectrum, threads));
}
BENCHMARK(BM_InverseLibrarySinCos)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Arguments: rows, threads (0 for all), path (the index into
// available_sincos_paths(), 0 for the widest), sharing along the doubling
// chain (1) or not (0).
void BM_InverseProgram(benchmark::State& state) {
    const auto spectrum = spectrum_of(static_cast<std::size_t>(state.range(0)));
    const std::vector<sincos_path> paths = available_sincos_paths();
    if (static_cast<std::size_t>(state.range(2)) >= paths.size()) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    inverse_options options = default_inverse_options();
    if (state.range(1) != 0) options.threads = static_cast<unsigned>(state.range(1));
    options.path = paths[static_cast<std::size_t>(state.range(2))];
    options.share_chain = state.range(3) != 0;
    state.counters["threads"] = options.threads;
    state.SetLabel(std::string(path_name(options.path)) + (options.share_chain ? ", chain" : ", no chain"));
    for (auto _ : state) benchmark::DoNotOptimize(inverse_sums(spectrum, options));
}
BENCHMARK(BM_InverseProgram)
    ->Args({5000, 1, 0, 1})
    ->Args({5000, 0, 0, 1})
    ->Args({20000, 1, 0, 1})
    ->Args({20000, 0, 0, 1})
    ->Args({20000, 0, 0, 0})
    ->Args({5000, 1, 1, 1})
    ->Args({5000, 1, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace zelvane
