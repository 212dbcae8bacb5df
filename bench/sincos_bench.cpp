// The bare sine-cosine throughput, in time per (sine, cosine) pair, over the
// angles of a 2,000-row response: the library's sincos one angle at a time,
// and the program's correctly rounded one on each path it has.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/sincos_angles.hpp"
#include "sincos/sincos.hpp"

namespace zelvane {
namespace {

void BM_SinCosLibrary(benchmark::State& state) {
    const std::vector<double>& angles = bench::response_angles();
    for (auto _ : state) {
        double total = 0;
        for (const double x : angles) total += std::sin(x) + std::cos(x);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * angles.size()));
}
BENCHMARK(BM_SinCosLibrary)->Unit(benchmark::kMillisecond);

// Argument: the index into available_sincos_paths().
void BM_SinCosRounded(benchmark::State& state) {
    const std::vector<double>& angles = bench::response_angles();
    const std::vector<sincos_path> paths = available_sincos_paths();
    if (static_cast<std::size_t>(state.range(0)) >= paths.size()) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    const sincos_path path = paths[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(path_name(path)));
    std::vector<sine_cosine> out(angles.size());
    std::size_t slow = 0;
    for (auto _ : state) {
        slow = sincos_rounded(path, angles, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["slow_path"] = static_cast<double>(slow);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * angles.size()));
}
BENCHMARK(BM_SinCosRounded)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
