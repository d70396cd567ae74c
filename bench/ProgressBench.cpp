// Progress reading as the burn flow does it: each new piece of output is fed to one
// ProgressReader, which looks at every byte once. 3,600 progress lines arrive one at a time;
// the peer is a regular expression search of the whole text so far after every line.

#include "devicelink/DeviceTool.h"

#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int lineCount = 3600;

// The output after each line, as offsets into the final text.
struct GrowingOutput {
    std::string text;
    std::vector<std::size_t> ends;
};

const GrowingOutput& output()
{
    static const GrowingOutput growing = [] {
        GrowingOutput result;
        for (int line = 0; line < lineCount; ++line) {
            result.text += "Programming animation: " + std::to_string(line * 100 / lineCount) + "%\n";
            result.ends.push_back(result.text.size());
        }
        return result;
    }();
    return growing;
}

void progressReaderLineByLine(benchmark::State& state)
{
    const auto& growing = output();
    for (auto _ : state) {
        zt3::ProgressReader reader;
        std::size_t begin = 0;
        for (const auto end : growing.ends) {
            benchmark::DoNotOptimize(reader.feed(std::string_view(growing.text).substr(begin, end - begin)));
            begin = end;
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    state.counters["text_bytes"] = static_cast<double>(growing.text.size());
}

void stdRegexOnEveryPrefix(benchmark::State& state)
{
    const auto& growing = output();
    const std::regex pattern(R"(Programming animation:\s+(\d+)%)");
    for (auto _ : state)
        for (const auto end : growing.ends) {
            const auto last = growing.text.begin() + static_cast<std::ptrdiff_t>(end);
            double percent = -1;
            for (auto match = std::sregex_iterator(growing.text.begin(), last, pattern); match != std::sregex_iterator();
                 ++match)
                percent = std::stod((*match)[1].str());
            benchmark::DoNotOptimize(percent);
        }
    state.SetItemsProcessed(state.iterations() * lineCount);
}

// A text of many near-misses ("%" after digits and spaces but no label): the worst case for
// walking back, which must stay linear.
void lastProgressPercentNearMisses(benchmark::State& state)
{
    std::string text;
    for (int line = 0; line < lineCount; ++line)
        text += "Programming animatio: " + std::to_string(line) + "%  12 %\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(zt3::lastProgressPercent(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

BENCHMARK(progressReaderLineByLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(stdRegexOnEveryPrefix)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(lastProgressPercentNearMisses)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
