// One framing adjustment as the window makes it: the source decoded once (outside the
// timing), then the 36 frames rendered again for a new zoom and focus. The sources are
// given by ZT3_BENCH_PHOTO (a 12-megapixel photo) and ZT3_BENCH_GIF (a 600-frame GIF);
// bench/framing.sh makes both.
#include "conversion/DecodedSource.h"
#include "conversion/FrameRendering.h"
#include "conversion/FFmpegLookup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

zt3::DecodedSource decodedFrom(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path)
        throw std::runtime_error(std::string(variable) + " is not set");
    const auto ffmpeg = zt3::ffmpegPath();
    if (!ffmpeg)
        throw std::runtime_error("ffmpeg is not installed");
    const auto folder = std::filesystem::temp_directory_path();
    return zt3::decodeSource(path, *ffmpeg, zt3::ScreenProfile::st7735_096, folder, {});
}

// Alternates between two framings, so that no result can be reused.
void adjust(benchmark::State& state, const zt3::DecodedSource& decoded, zt3::ScaleFilter filter)
{
    zt3::Framing framing;
    framing.scale = filter;
    bool left = false;
    for (auto _ : state) {
        left = !left;
        framing.zoom = left ? 1.6 : 2.2;
        framing.focusX = left ? 0.3 : 0.7;
        benchmark::DoNotOptimize(zt3::frameAnimation(decoded, framing, zt3::ScreenProfile::st7735_096));
    }
}

void photoAdjustment(benchmark::State& state)
{
    static const zt3::DecodedSource decoded = decodedFrom("ZT3_BENCH_PHOTO");
    adjust(state, decoded, state.range(0) ? zt3::ScaleFilter::smooth : zt3::ScaleFilter::nearest);
    state.SetLabel(state.range(0) ? "smooth" : "nearest");
}
BENCHMARK(photoAdjustment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void gifAdjustment(benchmark::State& state)
{
    static const zt3::DecodedSource decoded = decodedFrom("ZT3_BENCH_GIF");
    adjust(state, decoded, state.range(0) ? zt3::ScaleFilter::smooth : zt3::ScaleFilter::nearest);
    state.SetLabel(state.range(0) ? "smooth" : "nearest");
}
BENCHMARK(gifAdjustment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
