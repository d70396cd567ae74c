// The RGB565 pass against a plain copy of the same output size, and inspection of a GIF
// given by ZT3_BENCH_GIF (made by bench/media.sh).
#include "conversion/Inspection.h"
#include "conversion/RGB565Conversion.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t pixelCount = 36 * 160 * 80;

std::vector<unsigned char> randomBytes(std::size_t count)
{
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

void memcpyOfOneImage(benchmark::State& state)
{
    const auto in = randomBytes(pixelCount * 2);
    std::vector<unsigned char> out(pixelCount * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(memcpyOfOneImage);

void rgb565OfOneImage(benchmark::State& state)
{
    const auto& kernel = zt3::rgb565Kernels().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(std::string(kernel.name));
    const auto in = randomBytes(pixelCount * 3);
    std::vector<unsigned char> out(pixelCount * 2);
    for (auto _ : state) {
        kernel.convert(in.data(), out.data(), pixelCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(rgb565OfOneImage)->DenseRange(0, static_cast<int>(zt3::rgb565Kernels().size()) - 1);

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
