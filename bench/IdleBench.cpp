// Run: build/bin/IdleBench (offscreen; needs python3; about three minutes). What an idle
// workbench costs with nothing plugged in, and how soon it finds a gadget that appears.
//   BM_IdleUnplugged  processor time (with the device tool's runs) over 60 s of wall time:
//                     "cpu_share" for the workbench as it is (/dev watched, the fallback
//                     scan; goal <= 0.01), "peer_cpu_share" for the named peer, the same
//                     workbench scanning every second as it did before, and their "ratio".
//   BM_NodeToScan     the gadget stand-in's folder takes /dev's place; from its port's node
//                     appearing to the scan starting ("scan_ms", goal <= 1000) and to the
//                     gadget being known ("known_ms").
#include "controller/Workbench.h"
#include "core/ProcessRunner.h"
#include "devicelink/Discovery.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using WallClock = std::chrono::system_clock;

std::filesystem::path scratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zt3-idle-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// This process's processor time and that of every child it has waited for.
double processorSeconds()
{
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    double total = 0;
    for (const int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        ::getrusage(who, &usage);
        total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return total;
}

// Runs the event loop for `duration`, nothing else.
void idleFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins the event loop until `done` holds or `limit` passes, looking every millisecond.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The real setup with every alert answered at once, changed by `adjust` (given the
// scratch folder).
using SetupChange = std::function<void(zt3::WorkbenchSetup&, const std::filesystem::path& folder)>;
zt3::WorkbenchSetup benchSetup(const std::filesystem::path& folder, const SetupChange& adjust)
{
    zt3::WorkbenchSetup setup;
    setup.presentAlert = [](QWidget*, const zt3::Alert&, const zt3::AlertAnswer& answered) { answered(0); };
    if (adjust)
        adjust(setup, folder);
    return setup;
}

struct Workbench {
    explicit Workbench(const SetupChange& adjust = {})
        : folder(scratchFolder())
        , controller(benchSetup(folder, adjust))
    {
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("ZT3_SIM_DIR", (folder / "gadget").c_str(), 1);
        std::filesystem::create_directories(folder / "gadget");
    }
    ~Workbench()
    {
        controller.aboutToQuit();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Safe on any thread: touches nothing of the controller.
    void simulate(const std::string& command) const
    {
        const auto result = zt3::runProcess("/usr/bin/python3", { "-B", tool, "sim", command });
        if (result.status != 0)
            throw std::runtime_error("sim " + command + " failed: " + result.output);
    }
    std::filesystem::path folder;
    zt3::Workbench controller;
    const std::string tool = (zt3::resourceDirectory() / "vexa.py").string();
};

// Processor time of 60 s with nothing plugged in, after the launch's own scan.
double idleProcessorShare(bool everySecond)
{
    Workbench bench([everySecond](zt3::WorkbenchSetup& setup, const std::filesystem::path& folder) {
        if (everySecond) {
            setup.serialNodeFolder = folder / "nothing to watch";
            setup.unknownGadgetLookPeriod = 1s;
        }
    });
    bench.controller.start();
    waitFor([&] { return !bench.controller.state().deviceScanInProgress; }, 30s);
    const auto start = std::chrono::steady_clock::now();
    const double before = processorSeconds();
    idleFor(60s);
    const double processor = processorSeconds() - before;
    if (bench.controller.state().device)
        throw std::runtime_error("a gadget was found: the idle was not idle");
    return processor / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_IdleUnplugged(benchmark::State& state)
{
    for (auto _ : state) {
        const double watch = idleProcessorShare(false);
        const double everySecond = idleProcessorShare(true);
        state.counters["cpu_share"] = watch;
        state.counters["peer_cpu_share"] = everySecond;
        state.counters["ratio"] = watch / everySecond;
    }
}
BENCHMARK(BM_IdleUnplugged)->Iterations(1)->Unit(benchmark::kSecond);

// The port's node's change time, as the wall clock read it.
WallClock::time_point nodeTime(const std::filesystem::path& node)
{
    struct stat status {};
    if (::stat(node.c_str(), &status) != 0)
        throw std::runtime_error("no port node");
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::seconds(status.st_ctim.tv_sec) + std::chrono::nanoseconds(status.st_ctim.tv_nsec)));
}

void BM_NodeToScan(benchmark::State& state)
{
    Workbench bench([](zt3::WorkbenchSetup& setup, const std::filesystem::path& folder) {
        setup.serialNodeFolder = folder / "gadget";
    });
    bench.controller.start();
    waitFor([&] { return !bench.controller.state().deviceScanInProgress; }, 30s);
    double scanSeconds = 0;
    double knownSeconds = 0;
    for (auto _ : state) {
        // The plug runs in the background, as a gadget's arrival does.
        const auto port = bench.folder / "gadget" / "ttyZT3";
        std::optional<WallClock::time_point> scanStarted;
        std::thread plug([&bench] { bench.simulate("plug"); });
        const bool known = waitFor(
            [&] {
                if (!scanStarted && bench.controller.state().deviceScanInProgress && std::filesystem::exists(port))
                    scanStarted = WallClock::now();
                return bench.controller.state().device.has_value();
            },
            30s);
        const auto foundAt = WallClock::now();
        plug.join();
        if (!known || !scanStarted) {
            state.SkipWithError("the gadget was not found");
            return;
        }
        const auto appeared = nodeTime(port);
        const std::chrono::duration<double> toScan = *scanStarted - appeared;
        const std::chrono::duration<double> toKnown = foundAt - appeared;
        state.SetIterationTime(toKnown.count());
        scanSeconds += toScan.count();
        knownSeconds += toKnown.count();

        state.PauseTiming();
        bench.simulate("unplug");
        waitFor([&] { return !bench.controller.state().device && !bench.controller.state().deviceScanInProgress; }, 30s);
        state.ResumeTiming();
    }
    state.counters["scan_ms"] = scanSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["known_ms"] = knownSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NodeToScan)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
