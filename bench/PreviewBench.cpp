// Run: build/bin/PreviewBench (needs ffmpeg). The four preview GIFs of one conversion
// (the normal one and the three turned ones) as the workbench writes them now, with a
// palette per frame of the gadget's colours, against ffmpeg's default GIF encoding of the
// same frames in two runs side by side, as the one-decode conversion made them before.
// Counters: "ratio" now / before (goal <= 1.3), "growth" the files' total size now /
// before. Sources: a 640x320 gradient, a 12-megapixel test-pattern JPEG and a 600-frame
// noisy 480x360 GIF.
#include "conversion/FramePalette.h"
#include "conversion/Preparation.h"
#include "conversion/PreviewEncoding.h"
#include "conversion/Transform.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const std::string ffmpeg = "/usr/bin/ffmpeg";
const zt3::ScreenProfile& profile = zt3::ScreenProfile::st7735_096;

// Runs ffmpeg quietly, overwriting outputs and never reading stdin, and throws with its captured
// output on any nonzero status.
void run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { "-nostdin", "-hide_banner", "-loglevel", "error", "-y" };
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = zt3::runProcess(ffmpeg, all);
    if (result.status != 0)
        throw std::runtime_error("ffmpeg failed: " + result.output);
}

// Turns big-endian 16-bit gadget pixels (high byte first) into 3-byte RGB through gadgetColour, so
// the output is 1.5 times the input; for example, 25600 raw bytes become 38400. The input is
// expected to have an even length.
std::string widened(const std::string& raw)
{
    std::string rgb24;
    for (std::size_t at = 0; at < raw.size(); at += 2) {
        const auto colour = zt3::gadgetColour(
            static_cast<std::uint16_t>(static_cast<unsigned char>(raw[at]) << 8 | static_cast<unsigned char>(raw[at + 1])));
        rgb24.append(reinterpret_cast<const char*>(colour.data()), 3);
    }
    return rgb24;
}

// The throwing overload of file_size is used, so this must only run after both encodings have
// written all four files.
std::uintmax_t totalSize(const std::vector<std::filesystem::path>& files)
{
    std::uintmax_t total = 0;
    for (const auto& file : files)
        total += std::filesystem::file_size(file);
    return total;
}

void BM_FourPreviews(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zt3-preview-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path folder = pattern;
    // Each row holds an output name and a lavfi graph, and state.range(0) picks the row.
    const char* sources[][2] {
        { "gradient.png", "gradients=s=640x320:c0=blue:c1=0xE0C890:c2=magenta:nb_colors=3:x0=0:y0=0:x1=640:y1=320" },
        { "photo.jpg", "testsrc2=size=4000x3000" },
        { "clip.gif", "testsrc2=size=480x360:rate=25,noise=alls=40:allf=t" },
    };
    const auto& [name, graph] = sources[state.range(0)];
    const auto source = folder / name;
    // The GIF row renders 600 frames as one animation; the still rows render a single frame, with
    // -update 1 writing one image.
    run({ "-f", "lavfi", "-i", graph, "-frames:v", state.range(0) == 2 ? "600" : "1", "-update",
        state.range(0) == 2 ? "0" : "1", source.string() });
    // Preparation and reading the raw frames happen once, outside the timed loop, so each
    // iteration times only palettes and encoding.
    zt3::prepareMediaFiles(source, folder / "frames.bin", folder / "first.gif", ffmpeg, profile);
    const std::string raw = zt3::readWholeFile(folder / "frames.bin");
    state.SetLabel(name);

    const zt3::OrientationCompensation turns[] { zt3::OrientationCompensation::normal,
        zt3::OrientationCompensation::rotate180, zt3::OrientationCompensation::mirrorHorizontal,
        zt3::OrientationCompensation::mirrorVertical };
    std::vector<std::string> turned;
    std::vector<std::filesystem::path> inputs, before, now;
    // Index n in turned, inputs, before and now refers to the same turn throughout. The widened
    // copies on disk serve only as ffmpeg's input.
    for (const auto turn : turns) {
        turned.emplace_back();
        zt3::transformRGB565InMemory(raw, turned.back(), turn, profile);
        const std::string n = std::to_string(zt3::number(turn));
        inputs.push_back(folder / ("frames-" + n + ".rgb24"));
        zt3::atomicWriteFile(inputs.back(), widened(turned.back()));
        before.push_back(folder / ("before-" + n + ".gif"));
        now.push_back(folder / ("now-" + n + ".gif"));
    }
    // Raw video has no header, so ffmpeg needs the pixel format, the fixed 160x80 size and the
    // rate spelled out.
    const auto input = [&](std::size_t n) {
        return std::vector<std::string> { "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "160x80",
            "-framerate", "10", "-i", inputs[n].string() };
    };

    double nowSeconds = 0, beforeSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // The palettes come from the unturned frames and are shared by all four encodings, since
        // turning a frame only moves its pixels.
        const auto palettes = zt3::framePalettes(raw, profile);
        for (std::size_t n = 0; n < 4; ++n)
            zt3::atomicWriteFile(now[n], zt3::encodePreviewGIF(turned[n], palettes, profile));
        const std::chrono::duration<double> ours = Clock::now() - start;
        nowSeconds += ours.count();
        state.SetIterationTime(ours.count());

        start = Clock::now();
        // The baseline runs two ffmpeg processes at once: this thread encodes the normal preview,
        // while the main thread encodes the three turned ones.
        std::thread normal([&] {
            auto arguments = input(0);
            arguments.insert(arguments.end(), { "-map", "0:v", "-loop", "0", "-f", "gif", before[0].string() });
            run(arguments);
        });
        std::vector<std::string> arguments;
        for (std::size_t n = 1; n < 4; ++n) {
            const auto part = input(n);
            arguments.insert(arguments.end(), part.begin(), part.end());
        }
        // In the second run, inputs are numbered from 0, so turn n maps input n-1 to its own GIF.
        for (std::size_t n = 1; n < 4; ++n)
            arguments.insert(arguments.end(),
                { "-map", std::to_string(n - 1) + ":v", "-loop", "0", "-f", "gif", before[n].string() });
        run(arguments);
        // The clock stops only after both runs have finished.
        normal.join();
        beforeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["now_ms"] = benchmark::Counter(nowSeconds * 1000 / state.iterations());
    state.counters["before_ms"] = benchmark::Counter(beforeSeconds * 1000 / state.iterations());
    // Both totals cover the same iterations, so their quotient equals the ratio of the means.
    state.counters["ratio"] = nowSeconds / beforeSeconds;
    state.counters["now_KiB"] = benchmark::Counter(static_cast<double>(totalSize(now)) / 1024);
    state.counters["before_KiB"] = benchmark::Counter(static_cast<double>(totalSize(before)) / 1024);
    // Every iteration overwrites the files, so the sizes are those of the last iteration.
    state.counters["growth"] = static_cast<double>(totalSize(now)) / static_cast<double>(totalSize(before));
    std::filesystem::remove_all(folder);
}
// The benchmark runs once per source row (0, 1 and 2). Manual time reports only the workbench's
// encoding, while the baseline appears in the counters.
BENCHMARK(BM_FourPreviews)->DenseRange(0, 2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
