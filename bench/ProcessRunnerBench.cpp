// 200 MB of tool output through the process runner, with a callback that reads progress as
// the burn flow does, against cat of the same bytes: alone into /dev/null, and through a pipe
// into a second cat. The ratios say what the runner costs over moving the bytes at all.

#include "devicelink/DeviceTool.h"
#include "core/ProcessRunner.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr std::size_t outputBytes = 200'000'000;
std::filesystem::path createdFile; // removed at the end

// Log lines with a progress report every hundred lines, like a chatty device tool.
const std::filesystem::path& outputFile()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / ("zt3-runner-bench-" + std::to_string(::getpid()));
        std::ofstream out(file, std::ios::binary);
        const std::string log = "debug: page confirmed by the gadget after " + std::string(60, '.') + " ok\n";
        std::size_t written = 0;
        for (std::size_t line = 0; written < outputBytes; ++line) {
            const std::string text
                = line % 100 == 0 ? "Programming animation: " + std::to_string(line * 100 / 2'400'000 % 101) + "%\n" : log;
            out << text;
            written += text.size();
        }
        createdFile = file;
        return file;
    }();
    return path;
}

double secondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runnerVersusCat(benchmark::State& state)
{
    const auto file = outputFile().string();
    double runner = 0, catAlone = 0, catPipe = 0;
    std::size_t delivered = 0;
    for (auto _ : state) {
        runner += secondsOf([&] {
            zt3::ProgressReader reader;
            zt3::ProcessOptions options;
            options.onOutput = [&](const std::string& text) {
                delivered += text.size();
                benchmark::DoNotOptimize(reader.feed(text));
            };
            benchmark::DoNotOptimize(zt3::runProcess("/bin/cat", { file }, options));
        });
        catAlone += secondsOf([&] { zt3::runProcess("/bin/sh", { "-c", "cat \"$1\" > /dev/null", "sh", file }); });
        catPipe += secondsOf([&] { zt3::runProcess("/bin/sh", { "-c", "cat \"$1\" | cat > /dev/null", "sh", file }); });
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["runner_s"] = runner / runs;
    state.counters["cat_devnull_s"] = catAlone / runs;
    state.counters["cat_pipe_s"] = catPipe / runs;
    state.counters["ratio_to_cat_devnull"] = runner / catAlone;
    state.counters["ratio_to_cat_pipe"] = runner / catPipe;
    state.counters["delivered_MB"] = static_cast<double>(delivered) / runs / 1e6;
}

} // namespace

BENCHMARK(runnerVersusCat)->Unit(benchmark::kSecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!createdFile.empty())
        std::filesystem::remove(createdFile);
    return 0;
}
