// Run: build/bin/FlowsBench (offscreen; needs ffmpeg and python3). The counters carry the
// figures: "ratio" is pick-to-preview over the five ffmpeg commands run back to back from
// a shell (goal <= 1.1; for 12-megapixel photos <= 0.25); "cpu_share" is the application's processor time over the wall
// time of the write (goal < 0.05); "preview_ms" is one framing adjustment (a zoom step) to
// the new picture in the preview, after the first conversion (goals: 12-megapixel photo
// <= 100 ms, 600-frame 480x360 GIF <= 300 ms), "files_ms" until the files hold it too.
#include "controller/Workbench.h"
#include "core/ProcessRunner.h"
#include "devicelink/Discovery.h"
#include "ui/MainWindow.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
const std::string ffmpeg = "/usr/bin/ffmpeg";

std::filesystem::path scratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zt3-flows-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void run(const std::string& executable, const std::vector<std::string>& arguments)
{
    const auto result = zt3::runProcess(executable, arguments);
    if (result.status != 0)
        throw std::runtime_error(executable + " failed: " + result.output);
}

// Spins the event loop until `done` holds, looking every `periodMs`.
template <typename Done>
void waitFor(Done done, int periodMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(periodMs);
    if (!done())
        loop.exec();
}

double processorSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Bench {
    Bench()
        : folder(scratchFolder())
        , controller(setup())
    {
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("ZT3_SIM_DIR", (folder / "gadget").c_str(), 1);
    }
    // The real setup; every alert is answered at once and the file dialog picks `source`.
    zt3::WorkbenchSetup setup()
    {
        zt3::WorkbenchSetup setup;
        setup.presentAlert = [](QWidget*, const zt3::Alert&, const zt3::AlertAnswer& answered) { answered(0); };
        setup.chooseSourceFile = [this](QWidget*, const zt3::PictureChosen& chosen) { chosen(source); };
        return setup;
    }
    ~Bench()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string tool() const { return (zt3::resourceDirectory() / "vexa.py").string(); }

    std::filesystem::path folder;
    std::filesystem::path source;
    zt3::Workbench controller;
};

// Times pick-to-preview in the window against `script`, the present commands for the
// same conversion run back to back from a shell, one after the other in each iteration.
void measurePickToPreview(benchmark::State& state, Bench& bench, const std::string& script)
{
    double applicationSeconds = 0;
    double shellSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bench.controller.choosePicture();
        waitFor([&] { return !bench.controller.state().busy && bench.controller.window()->hasPreview(); }, 1);
        const std::chrono::duration<double> application = Clock::now() - start;
        if (!bench.controller.state().preparedPath)
            state.SkipWithError("the conversion failed");
        state.SetIterationTime(application.count());
        applicationSeconds += application.count();

        start = Clock::now();
        run("/bin/sh", { "-c", script });
        shellSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["app_ms"] = benchmark::Counter(applicationSeconds * 1000 / state.iterations());
    state.counters["shell_ms"] = benchmark::Counter(shellSeconds * 1000 / state.iterations());
    state.counters["ratio"] = applicationSeconds / shellSeconds;
}

void BM_PickToPreviewAgainstShell(benchmark::State& state)
{
    Bench bench;
    bench.source = bench.folder / "testsrc.gif";
    run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=480x270:rate=10",
                    "-frames:v", "50", bench.source.string() });
    bench.controller.buildWindow();
    QObject::disconnect(bench.controller.window(), &zt3::MainWindow::closeRequested, nullptr, nullptr);

    // The same five commands as one conversion: the sampling run, the preview run, and the
    // three orientation previews (50 frames at 10 per second: a 5 s loop, 7.2 frames/s).
    const auto peer = bench.folder / "peer";
    std::filesystem::create_directories(peer);
    const std::string graph = "[0:v]fps=7.200000000,scale=160:80:force_original_aspect_ratio=increase:flags=neighbor:"
                              "sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24[out]";
    const std::string shared = ffmpeg + " -hide_banner -loglevel error -y -stream_loop -1 -i '" + bench.source.string()
        + "' -filter_complex '" + graph + "' -map '[out]' -frames:v 36 -an";
    const std::string preview = (peer / "preview.gif").string();
    std::string script = "set -e\n" + shared + " -pix_fmt rgb24 -f rawvideo '" + (peer / "frames.rgb24").string()
        + "'\n" + shared + " -loop 0 '" + preview + "'\n";
    int n = 1;
    for (const char* filter : { "hflip,vflip", "hflip", "vflip" })
        script += ffmpeg + " -hide_banner -loglevel error -y -i '" + preview + "' -vf " + filter + " -loop 0 '"
            + (peer / ("preview-" + std::to_string(n++) + ".gif")).string() + "'\n";

    measurePickToPreview(state, bench, script);
}
BENCHMARK(BM_PickToPreviewAgainstShell)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// A 12-megapixel photo (JPEG, PNG or HEIC) against the five commands that converted a
// still before: decoding it 36 times for the frames and again for the preview, and the
// three orientation previews from that preview; a HEIC first becomes a PPM.
void BM_PickPhotoToPreviewAgainstShell(benchmark::State& state)
{
    Bench bench;
    const char* kinds[] { "jpg", "png", "heic" };
    const std::string kind = kinds[state.range(0)];
    const auto png = bench.folder / "photo.png";
    run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=4000x3000",
                    "-frames:v", "1", "-update", "1", png.string() });
    bench.source = bench.folder / ("photo." + kind);
    if (kind == "jpg")
        run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-i", png.string(), "-q:v", "3", bench.source.string() });
    else if (kind == "heic")
        run("/usr/bin/heif-enc", { "-q", "85", "-o", bench.source.string(), png.string() });
    bench.controller.buildWindow();
    QObject::disconnect(bench.controller.window(), &zt3::MainWindow::closeRequested, nullptr, nullptr);
    state.SetLabel(kind);

    const auto peer = bench.folder / "peer";
    std::filesystem::create_directories(peer);
    std::string script = "set -e\n";
    std::string input = bench.source.string();
    if (kind == "heic") {
        // The application wrote the PPM itself; heif-convert has no PPM output, so the
        // shell pays a libheif decode to Y4M instead and reads a PPM of the same size.
        input = (peer / "source.ppm").string();
        run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-i", png.string(), "-update", "1", input });
        script += "heif-convert --quiet '" + bench.source.string() + "' '" + (peer / "decoded.y4m").string() + "'\n";
    }
    const std::string graph = "[0:v]fps=10.000000000,scale=160:80:force_original_aspect_ratio=increase:flags=neighbor:"
                              "sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24[out]";
    const std::string shared = ffmpeg + " -hide_banner -loglevel error -y -loop 1 -framerate 10.000000000 -i '" + input
        + "' -filter_complex '" + graph + "' -map '[out]' -frames:v 36 -an";
    const std::string preview = (peer / "preview.gif").string();
    script += shared + " -pix_fmt rgb24 -f rawvideo '" + (peer / "frames.rgb24").string() + "'\n" + shared
        + " -loop 0 '" + preview + "'\n";
    int n = 1;
    for (const char* filter : { "hflip,vflip", "hflip", "vflip" })
        script += ffmpeg + " -hide_banner -loglevel error -y -i '" + preview + "' -vf " + filter + " -loop 0 '"
            + (peer / ("preview-" + std::to_string(n++) + ".gif")).string() + "'\n";
    measurePickToPreview(state, bench, script);
}
BENCHMARK(BM_PickPhotoToPreviewAgainstShell)->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Zooms in and out by turns, so that every step needs a new picture.
void BM_FramingAdjustmentToPreview(benchmark::State& state)
{
    Bench bench;
    const bool gif = state.range(0) == 1;
    if (gif) {
        bench.source = bench.folder / "long.gif";
        run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=480x360:rate=25,noise=alls=40:allf=t", "-frames:v", "600", bench.source.string() });
    } else {
        bench.source = bench.folder / "photo.jpg";
        run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=4000x3000,noise=alls=12:allf=t", "-frames:v", "1", "-q:v", "3",
                        bench.source.string() });
    }
    state.SetLabel(gif ? "600-frame 480x360 GIF" : "12-megapixel JPEG");
    bench.controller.buildWindow();
    QObject::disconnect(bench.controller.window(), &zt3::MainWindow::closeRequested, nullptr, nullptr);
    bench.controller.choosePicture();
    waitFor([&] { return !bench.controller.state().busy; }, 10);
    if (!bench.controller.state().preparedPath) {
        state.SkipWithError("the conversion failed");
        return;
    }
    auto* window = bench.controller.window();
    double previewSeconds = 0;
    double filesSeconds = 0;
    int step = 1;
    for (auto _ : state) {
        const QImage before = window->previewFrame();
        const auto start = Clock::now();
        emit bench.controller.window()->previewZoomed(step);
        step = -step;
        waitFor([&] { return window->previewFrame() != before; }, 1);
        window->control(zt3::MainWindow::Control::preview)->repaint();
        const std::chrono::duration<double> shown = Clock::now() - start;
        waitFor([&] { return bench.controller.state().framingSettled; }, 1);
        filesSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        previewSeconds += shown.count();
        state.SetIterationTime(shown.count());
    }
    state.counters["preview_ms"] = benchmark::Counter(previewSeconds * 1000 / state.iterations());
    state.counters["files_ms"] = benchmark::Counter(filesSeconds * 1000 / state.iterations());
}
BENCHMARK(BM_FramingAdjustmentToPreview)->DenseRange(0, 1)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ProcessorTimeWhileWriting(benchmark::State& state)
{
    Bench bench;
    run("/usr/bin/python3", { "-B", bench.tool(), "sim", "plug", "--page-delay-ms", "1" });
    bench.source = bench.folder / "testsrc.gif";
    run(ffmpeg, { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=480x270:rate=10",
                    "-frames:v", "50", bench.source.string() });
    bench.controller.buildWindow();
    QObject::disconnect(bench.controller.window(), &zt3::MainWindow::closeRequested, nullptr, nullptr);
    bench.controller.scanDevice(zt3::ScanKind::silent);
    waitFor([&] { return !bench.controller.state().deviceScanInProgress; }, 10);
    bench.controller.choosePicture();
    waitFor([&] { return !bench.controller.state().busy; }, 10);
    if (!bench.controller.state().device || !bench.controller.state().preparedPath) {
        state.SkipWithError("no gadget or no material");
        return;
    }

    double wall = 0;
    double processor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double before = processorSeconds();
        bench.controller.burn();
        waitFor([&] { return !bench.controller.state().busy; }, 50);
        processor += processorSeconds() - before;
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        wall += elapsed.count();
        state.SetIterationTime(elapsed.count());
        for (auto* notice : bench.controller.window()->findChildren<QMessageBox*>())
            notice->accept();
    }
    state.counters["cpu_ms"] = benchmark::Counter(processor * 1000 / state.iterations());
    state.counters["cpu_share"] = processor / wall;
}
BENCHMARK(BM_ProcessorTimeWhileWriting)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
