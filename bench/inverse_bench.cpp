// The inverse for n = 5,000 and 20,000 rows, side by side in one run: the
// plain one-thread loop (a library sine and cosine call for every term),
// the inverse as it was built on the library's sine and cosine (all threads
// and the doubling chain), and the program's inverse with its own correctly
// rounded sine-cosine, each on one thread and on all threads; the program
// also without the chain, and on its narrower paths.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/library_inverse.hpp"
#include "driver/cpu_count.hpp"
#include "inverse/inverse.hpp"
#include "tests/reference/reference.hpp"

namespace zelvane {
namespace {

// The kinds of spectrum timed: random values, a real spectrum (every
// imaginary part exactly zero, as a real pulse through a real transfer
// function gives), and random values with a quarter of the parts zero.
enum spectrum_kind { random_values = 0, real_values = 1, scattered_zeros = 2 };

std::vector<complex_value> spectrum_of(std::size_t n, spectrum_kind kind = random_values) {
    std::mt19937 rng(1);
    std::normal_distribution<float> value(0.0F, 1.0F);
    std::bernoulli_distribution zero(0.25);
    std::vector<complex_value> spectrum(n);
    for (auto& v : spectrum) {
        v = {value(rng), value(rng)};
        if (kind == real_values) v.im = 0.0F;
        if (kind == scattered_zeros) {
            if (zero(rng)) v.re = 0.0F;
            if (zero(rng)) v.im = 0.0F;
        }
    }
    return spectrum;
}

unsigned all_threads() { return usable_cpu_count(); }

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
    for (auto _ : state) benchmark::DoNotOptimize(bench::library_inverse_sums(spectrum, threads));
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
// available_sincos_paths(), 0 for the widest), and 1 to send every column
// through the exact path (the correctly rounded sine-cosine for every term,
// as the inverse computed it before the float-level test) or 0 for the
// program as it runs, and the spectrum_kind.
void BM_InverseProgram(benchmark::State& state) {
    const auto spectrum =
        spectrum_of(static_cast<std::size_t>(state.range(0)), static_cast<spectrum_kind>(state.range(4)));
    const std::vector<sincos_path> paths = available_sincos_paths();
    if (static_cast<std::size_t>(state.range(2)) >= paths.size()) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    inverse_options options = default_inverse_options(all_threads());
    if (state.range(1) != 0) options.threads = static_cast<unsigned>(state.range(1));
    options.path = paths[static_cast<std::size_t>(state.range(2))];
    options.exact_share = static_cast<double>(state.range(3));
    state.counters["threads"] = options.threads;
    static const char* const kinds[] = {"random", "real", "scattered zeros"};
    state.SetLabel(std::string(path_name(options.path)) + (state.range(3) != 0 ? ", exact path, " : ", ") +
                   kinds[state.range(4)]);
    inverse_counts counts;
    for (auto _ : state) counts = inverse_sums(spectrum, options, [](std::size_t, complex_value) {});
    const double columns = static_cast<double>(spectrum.size()) * static_cast<double>(spectrum.size());
    state.counters["exact_share"] = static_cast<double>(counts.exact_terms) / columns;
}
BENCHMARK(BM_InverseProgram)
    ->Args({5000, 1, 0, 1, 0})
    ->Args({5000, 1, 0, 0, 0})
    ->Args({5000, 0, 0, 0, 0})
    ->Args({20000, 1, 0, 1, 0})
    ->Args({20000, 0, 0, 1, 0})
    ->Args({20000, 1, 0, 0, 0})
    ->Args({20000, 0, 0, 0, 0})
    ->Args({20000, 1, 0, 0, 1})
    ->Args({20000, 1, 0, 0, 2})
    ->Args({5000, 1, 1, 0, 0})
    ->Args({5000, 1, 2, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace zelvane
