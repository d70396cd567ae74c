// Inspection of a GIF given by ZT3_BENCH_GIF (made by bench/media.sh).
#include "conversion/Inspection.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void inspectLargeGif(benchmark::State& state)
{
    const char* path = std::getenv("ZT3_BENCH_GIF");
    if (!path) {
        state.SkipWithError("ZT3_BENCH_GIF is not set");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(zt3::inspectMedia(path));
}
BENCHMARK(inspectLargeGif)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
