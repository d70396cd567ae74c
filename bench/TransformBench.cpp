// The in-memory orientation transform of one raw animation image against memcpy of the
// same 921,600 bytes. After the usual table, prints transform time / memcpy time per
// orientation (the goal is at most 2.0 for every one).
#include "conversion/Transform.h"
#include "texts/Texts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

using zt3::OrientationCompensation;
using zt3::ScreenProfile;

std::string randomImage()
{
    std::mt19937 generator(1);
    std::string image(static_cast<std::size_t>(ScreenProfile::st7735_096.byteCount()), '\0');
    for (auto& byte : image)
        byte = static_cast<char>(generator());
    return image;
}

void memcpyImage(benchmark::State& state)
{
    const auto input = randomImage();
    std::string output(input.size(), '\0');
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), input.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void transformImage(benchmark::State& state)
{
    const auto orientation = static_cast<OrientationCompensation>(state.range(0));
    const auto input = randomImage();
    std::string output(input.size(), '\0');
    for (auto _ : state) {
        zt3::transformRGB565InMemory(input, output, orientation, ScreenProfile::st7735_096);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

BENCHMARK(memcpyImage)->Repetitions(5);
BENCHMARK(transformImage)->DenseRange(0, 3)->ArgName("orientation")->Repetitions(5);

// Keeps the best time of every benchmark over its repetitions (the least disturbed by
// other work on the machine), so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                auto name = run.benchmark_name();
                name = name.substr(0, name.find("/repeats:"));
                const auto [entry, added] = times.emplace(name, run.GetAdjustedRealTime());
                if (!added)
                    entry->second = std::min(entry->second, run.GetAdjustedRealTime());
            }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto baseline = reporter.times.find("memcpyImage");
    if (baseline == reporter.times.end())
        return 0;
    std::printf("\nratio to memcpy of 921600 bytes (goal <= 2.0)\n");
    for (int orientation = 0; orientation < 4; ++orientation) {
        const auto name = "transformImage/orientation:" + std::to_string(orientation);
        if (const auto found = reporter.times.find(name); found != reporter.times.end())
            std::printf("  orientation %d  %-18s %.2f\n", orientation,
                orientationLabel(static_cast<OrientationCompensation>(orientation)).toStdString().c_str(),
                found->second / baseline->second);
    }
    return 0;
}
