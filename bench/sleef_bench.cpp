// SLEEF's vector sincos with a 1-ulp bound, as a speed reference only: it is
// not correctly rounded, so the program never uses it. Built for AVX-512 and
// AVX2 and run only where the processor has them.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <sleef.h>

#include <vector>

#include "bench/sincos_angles.hpp"

namespace zelvane {
namespace {

void BM_SinCosSleefAvx2(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        state.SkipWithError("no AVX2 and FMA");
        return;
    }
    const std::vector<double>& angles = bench::response_angles();
    for (auto _ : state) {
        __m256d total = _mm256_setzero_pd();
        for (std::size_t i = 0; i + 4 <= angles.size(); i += 4) {
            const Sleef___m256d_2 sc = Sleef_sincosd4_u10avx2(_mm256_loadu_pd(&angles[i]));
            total = _mm256_add_pd(total, _mm256_add_pd(sc.x, sc.y));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * angles.size()));
}
BENCHMARK(BM_SinCosSleefAvx2)->Unit(benchmark::kMillisecond);

void BM_SinCosSleefAvx512(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx512f")) {
        state.SkipWithError("no AVX-512");
        return;
    }
    const std::vector<double>& angles = bench::response_angles();
    for (auto _ : state) {
        __m512d total = _mm512_setzero_pd();
        for (std::size_t i = 0; i + 8 <= angles.size(); i += 8) {
            const Sleef___m512d_2 sc = Sleef_sincosd8_u10avx512f(_mm512_loadu_pd(&angles[i]));
            total = _mm512_add_pd(total, _mm512_add_pd(sc.x, sc.y));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * angles.size()));
}
BENCHMARK(BM_SinCosSleefAvx512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
