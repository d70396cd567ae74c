#include "RunnerTestSupport.h"
#include "core/ProcessRunner.h"
#include "support/StalledMount.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zt3 {
namespace {

    using ::testing::ElementsAre;
    using ::testing::HasSubstr;
    using namespace runnertest;
    using namespace std::chrono_literals;

    ProcessResult runPython(const std::string& program, const OutputCallback& onOutput = {})
    {
        return runProcess("/usr/bin/python3", { "-c", program }, std::nullopt, onOutput);
    }

    struct ShellCase {
        const char* name;
        std::string script;
        int status;
        std::string output;
        bool signaled = false;
    };

    void PrintTo(const ShellCase& value, std::ostream* out) { *out << value.name; }

    class ShellOutcome : public ::testing::TestWithParam<ShellCase> { };

    TEST_P(ShellOutcome, ReturnsStatusAndTheWholeOutput)
    {
        const auto& param = GetParam();
        Recorder recorder;
        const auto result = runShell(param.script, recorder.callback());
        EXPECT_EQ(result.status, param.status);
        EXPECT_EQ(result.signaled, param.signaled);
        EXPECT_EQ(result.output, param.output);
        EXPECT_EQ(result.end, ProcessEnd::exited);
        // The callback got the same text in valid, non-empty pieces.
        std::string joined;
        for (const auto& text : recorder.texts) {
            EXPECT_TRUE(isValidUTF8(text));
            EXPECT_FALSE(text.empty());
            joined += text;
        }
        EXPECT_EQ(joined, param.output);
        expectNoChildLeft();
    }

    INSTANTIATE_TEST_SUITE_P(ProcessRunner, ShellOutcome,
        ::testing::Values(ShellCase { "NoOutput", "exit 0", 0, "" },
            ShellCase { "NoOutputNonZero", "exit 7", 7, "" },
            ShellCase { "StandardErrorOnly", "printf 'oops: 出错' >&2", 0, "oops: 出错" },
            ShellCase { "StatusOneWithMessage", "echo failed; exit 1", 1, "failed\n" },
            ShellCase { "StreamsInterleavedInOrder", "echo a; echo b >&2; echo c", 0, "a\nb\nc\n" },
            ShellCase { "InvalidUTF8BecomesAReplacementCharacter", "printf 'ok\\377ok'; exit 3", 3, "ok\uFFFDok" },
            ShellCase { "InputIsEmpty", "cat; readlink /proc/self/fd/0", 0, "/dev/null\n" },
            ShellCase { "KilledBySignalGivesSignalNumber", "echo bye; kill -TERM $$", 15, "bye\n", true },
            ShellCase { "ExitStatusOfASignalsNumberIsNoSignal", "exit 15", 15, "" },
            ShellCase { "WriterThatOutlivesTheChild", "(sleep 0.3; echo late) & echo early", 0, "early\nlate\n" }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(ProcessRunner, PassesArgumentsVerbatimWithoutAShell)
    {
        const auto result = runShell("printf '[%s]' \"$@\"", {}, { "a b", "\"q\"", "$HOME", "", "-x", "中" });
        EXPECT_EQ(result.output, "[a b][\"q\"][$HOME][][-x][中]");
    }

    TEST(ProcessRunner, EnvironmentIsInheritedWithTheGivenVariablesOnTop)
    {
        ::setenv("ZT3_RUNNER_INHERITED", "kept", 1);
        ::setenv("ZT3_RUNNER_REPLACED", "old", 1);
        const auto result = runShell("printf '%s %s %s' \"$ZT3_RUNNER_INHERITED\" \"$ZT3_RUNNER_REPLACED\" \"$ZT3_RUNNER_NEW\"",
            {}, {}, Environment { { "ZT3_RUNNER_REPLACED", "new" }, { "ZT3_RUNNER_NEW", "added" } });
        EXPECT_EQ(result.output, "kept new added");
        EXPECT_EQ(runShell("printf '%s' \"$ZT3_RUNNER_REPLACED\"").output, "old");
    }

    TEST(ProcessRunner, MultibyteCharacterSplitBetweenReadsIsDeliveredWhole)
    {
        Recorder recorder;
        const auto result = runPython("import sys, time\n"
                                      "out = sys.stdout.buffer\n"
                                      "out.write(b'\\xe4\\xb8'); out.flush(); time.sleep(0.5)\n"
                                      "out.write(b'\\xadx'); out.flush(); time.sleep(0.5)\n",
            recorder.callback());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "中x");
        EXPECT_THAT(recorder.texts, ElementsAre("中x"));
    }

    TEST(ProcessRunner, CallsCarryOnlyNewTextOnTheCallingThread)
    {
        Recorder recorder;
        const auto result = runPython("import sys, time\n"
                                      "for i in range(5):\n"
                                      "    print('Programming animation: %d%%' % (i * 25), flush=True); time.sleep(0.05)\n",
            recorder.callback());
        ASSERT_FALSE(recorder.texts.empty());
        std::string joined;
        for (const auto& text : recorder.texts)
            joined += text;
        EXPECT_EQ(joined, result.output);
        EXPECT_THAT(result.output, HasSubstr("Programming animation: 100%\n"));
        for (const auto& thread : recorder.threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
    }

    struct UnstartableCase {
        const char* name;
        std::string fileName;   // created in a fresh folder unless empty
        std::string content;
        mode_t mode;
    };

    void PrintTo(const UnstartableCase& value, std::ostream* out) { *out << value.name; }

    class Unstartable : public ::testing::TestWithParam<UnstartableCase> { };

    TEST_P(Unstartable, ThrowsNamingThePathAndNeverCallsBack)
    {
        const auto& param = GetParam();
        testing::TemporaryFolder folder;
        auto path = folder / "missing-program";
        if (param.fileName == ".") {
            path = folder.path();
        } else if (!param.fileName.empty()) {
            path = folder / param.fileName;
            std::ofstream(path) << param.content;
            std::filesystem::permissions(path, static_cast<std::filesystem::perms>(param.mode));
        }
        bool called = false;
        try {
            runProcess(path.string(), {}, std::nullopt, [&](const std::string&) { called = true; });
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::system_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
            EXPECT_NE(error.code().value(), 0);
        }
        EXPECT_FALSE(called);
        expectNoChildLeft();
    }

    INSTANTIATE_TEST_SUITE_P(ProcessRunner, Unstartable,
        ::testing::Values(UnstartableCase { "Missing", "", "", 0 }, UnstartableCase { "Folder", ".", "", 0 },
            UnstartableCase { "NotExecutable", "script", "#!/bin/sh\necho hi\n", 0644 },
            UnstartableCase { "NotAProgram", "garbage", "\x01\x02 not a program\n", 0755 }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(ProcessRunner, ManyMegabytesNeverBlock)
    {
        constexpr std::size_t size = 20'000'000;
        std::size_t delivered = 0;
        const auto result = runPython("import sys\n"
                                      "sys.stdout.buffer.write(b'x' * 15000000)\n"
                                      "sys.stdout.flush()\n"
                                      "sys.stderr.buffer.write(b'x' * 4999997 + b'END')\n",
            [&](const std::string& text) { delivered += text.size(); });
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(delivered, size);
        // Only the end is kept.
        ASSERT_EQ(result.output.size(), ProcessOptions {}.keptOutputBytes);
        EXPECT_TRUE(result.output.ends_with("xxxEND"));
        expectNoChildLeft();
    }

    TEST(ProcessRunner, SeveralMegabytesWithACallbackArriveWhole)
    {
        std::size_t delivered = 0;
        bool allValid = true;
        const auto result = runPython("import sys\nsys.stdout.buffer.write('中'.encode() * 1000000)\n",
            [&](const std::string& text) {
                delivered += text.size();
                allValid = allValid && isValidUTF8(text);
            });
        // The kept end starts on a character boundary: 21,845 whole characters of 3 bytes.
        EXPECT_EQ(result.output.size(), 65'535u);
        EXPECT_TRUE(isValidUTF8(result.output));
        EXPECT_EQ(delivered, 3'000'000u);
        EXPECT_TRUE(allValid);
    }

    TEST(ProcessRunner, ConcurrentRunsDoNotHoldEachOthersPipes)
    {
        // Sleepers start while quick runs are under way and last until they are told to
        // stop. Had a sleeper inherited a quick run's pipe, that run would not see its end
        // of stream before the sleeper exits, and the quick threads could not finish first.
        constexpr int sleepers = 4;
        constexpr int quickThreads = 4;
        testing::TemporaryFolder folder;
        const auto stopFile = (folder / "stop").string();
        std::atomic<int> quickDone { 0 };
        std::atomic<int> quickFailures { 0 };
        std::vector<std::thread> threads;
        for (int i = 0; i < sleepers; ++i)
            threads.emplace_back([&, i] {
                runShell("touch \"$1\"; while [ ! -e \"$2\" ]; do sleep 0.02; done",
                    {}, { (folder / ("started-" + std::to_string(i))).string(), stopFile });
            });
        const auto allSleepersStarted = [&] {
            for (int i = 0; i < sleepers; ++i)
                if (!std::filesystem::exists(folder / ("started-" + std::to_string(i))))
                    return false;
            return true;
        };
        for (int i = 0; i < quickThreads; ++i)
            threads.emplace_back([&] {
                for (int runs = 0; !allSleepersStarted() || runs < 20; ++runs)
                    if (runShell("echo ok").output != "ok\n")
                        ++quickFailures;
                ++quickDone;
            });
        // A generous bound only so that a fault shows as a failure rather than a hang.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (quickDone < quickThreads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        const bool quickRunsFinishedAlone = quickDone == quickThreads;
        std::ofstream(stopFile).put('\n');
        for (auto& thread : threads)
            thread.join();
        EXPECT_TRUE(quickRunsFinishedAlone);
        EXPECT_EQ(quickFailures, 0);
        expectNoChildLeft();
    }

    struct StopCase {
        const char* name;
        std::string script;
        ProcessOptions options;
        ProcessEnd end;
        int status;
    };

    void PrintTo(const StopCase& value, std::ostream* out) { *out << value.name; }

    ProcessOptions withTimeout(std::chrono::milliseconds timeout)
    {
        ProcessOptions options;
        options.timeout = timeout;
        return options;
    }

    ProcessOptions withStall(std::chrono::milliseconds stall, std::function<bool(const std::string&)> showsProgress = {})
    {
        ProcessOptions options;
        options.stallTimeout = stall;
        options.showsProgress = std::move(showsProgress);
        return options;
    }

    bool saysProgress(const std::string& text) { return text.find("progress") != std::string::npos; }

    // Processor limits, with a timeout far beyond them only so that a fault shows as a
    // failure rather than a hang.
    ProcessOptions withProcessorLimits(std::optional<std::chrono::milliseconds> processorTime,
        std::optional<std::chrono::milliseconds> idle, std::chrono::milliseconds timeout = 60s)
    {
        ProcessOptions options;
        options.processorTimeLimit = processorTime;
        options.idleTimeout = idle;
        options.timeout = timeout;
        return options;
    }

    // A Python program that uses the processor by the clock on the wall, whatever its
    // speed: busy for `busy` seconds, then asleep for `asleep`, over and over for `total`
    // seconds (none: for ever).
    std::string usingTheProcessor(double busy, double asleep, std::optional<double> total = std::nullopt)
    {
        const std::string until = total ? std::to_string(*total) : "1e9";
        return "python3 -c 'import time\nend = time.monotonic() + " + until
            + "\nwhile time.monotonic() < end:\n    b = time.monotonic() + " + std::to_string(busy)
            + "\n    while time.monotonic() < b: pass\n    time.sleep(" + std::to_string(asleep) + ")\n'";
    }

    class Stopping : public ::testing::TestWithParam<StopCase> { };

    TEST_P(Stopping, EndsTheChildAndSaysWhy)
    {
        const auto& param = GetParam();
        const auto result = runProcess("/bin/sh", { "-c", param.script }, param.options);
        EXPECT_EQ(result.end, param.end);
        EXPECT_EQ(result.status, param.status);
        EXPECT_THAT(result.output, ::testing::StartsWith("started"));
        expectNoChildLeft();
    }

    INSTANTIATE_TEST_SUITE_P(ProcessRunner, Stopping,
        ::testing::Values(
            StopCase { "TimeoutTerminates", "echo started; exec sleep 60", withTimeout(300ms), ProcessEnd::timedOut,
                SIGTERM },
            StopCase { "TimeoutKillsWhatIgnoresTerminate", "trap '' TERM; echo started; while :; do sleep 0.1; done",
                withTimeout(300ms), ProcessEnd::timedOut, SIGKILL },
            StopCase { "SilenceIsAStall", "echo started; exec sleep 60", withStall(300ms), ProcessEnd::stalled, SIGTERM },
            StopCase { "ChatterWithoutProgressIsAStall",
                "echo started; while :; do echo chatter; sleep 0.05; done", withStall(500ms, saysProgress),
                ProcessEnd::stalled, SIGTERM },
            StopCase { "ProgressKeepsItGoing",
                "echo started; for i in 1 2 3 4 5 6 7 8 9 10; do echo progress; sleep 0.1; done",
                withStall(2000ms, saysProgress), ProcessEnd::exited, 0 },
            StopCase { "QuickRunWithinItsTimeout", "echo started", withTimeout(30s), ProcessEnd::exited, 0 },
            // Busy for a second of the wall clock, longer than it may be idle, within its
            // processor time: the processor time is what counts, and busy is not idle.
            StopCase { "BusyWithinItsProcessorTimeRunsOn", "echo started; exec " + usingTheProcessor(1.0, 0.0, 1.0),
                withProcessorLimits(30s, 300ms), ProcessEnd::exited, 0 },
            // Stopped for longer than its processor time, as on a machine too busy to give
            // it any, then let go once a helper has seen it stopped: the wait costs nothing.
            StopCase { "TimeWithoutAProcessorCostsNothing",
                "echo started; (until read -r line </proc/$$/stat && case $line in *') T '*) true;; *) false;; esac; "
                "do sleep 0.01; done; sleep 0.8; kill -CONT $$) >/dev/null 2>&1 & kill -STOP $$; wait",
                withProcessorLimits(300ms, std::nullopt), ProcessEnd::exited, 0 },
            StopCase { "UsingUpItsProcessorTimeEndsIt", "echo started; while :; do :; done",
                withProcessorLimits(300ms, 30s), ProcessEnd::outOfProcessorTime, SIGTERM },
            // The shell itself only waits; its helpers' time, once they have ended, is its
            // own. Uncounted, the shell's few milliseconds a round would take past the timeout.
            StopCase { "WhatItsHelpersUsedCounts", "echo started; while :; do " + usingTheProcessor(0.2, 0.0, 0.2) + "; done",
                withProcessorLimits(300ms, 30s, 10s), ProcessEnd::outOfProcessorTime, SIGTERM },
            StopCase { "AsleepIsIdle", "echo started; exec sleep 60", withProcessorLimits(30s, 300ms), ProcessEnd::idle,
                SIGTERM },
            // A little processor time now and then: never idle, far within its processor
            // time, ended by the timeout alone.
            StopCase { "SlowProgressEndsByTheTimeout", "echo started; exec " + usingTheProcessor(0.03, 0.05),
                withProcessorLimits(30s, 300ms, 1s), ProcessEnd::timedOut, SIGTERM }),
        [](const auto& info) { return std::string(info.param.name); });

    // A child held in a read that even SIGKILL does not end, as one from a mount that
    // stopped answering is: the run ends a little after the kill all the same, and says
    // the child was killed; the child is left behind, reaped once its read returns.
    TEST(ProcessRunner, AChildHeldInAReadIsLeftAfterItsKill)
    {
        const struct {
            const char* name;
            std::optional<std::chrono::milliseconds> timeout;
            ProcessEnd end;
        } cases[] = {
            { "timed out", 300ms, ProcessEnd::timedOut },
            { "stopped", std::nullopt, ProcessEnd::stopped },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            testing::TemporaryFolder folder;
            auto mount = testing::StalledMount::mount(folder.path() / "share", "held", 4096);
            if (!mount)
                GTEST_SKIP() << "FUSE cannot be mounted here";
            std::stop_source stop;
            ProcessOptions options;
            options.timeout = c.timeout;
            options.stop = stop.get_token();
            auto running = std::async(std::launch::async,
                [&] { return runProcess("/bin/cat", { mount->file().string() }, options); });
            ASSERT_TRUE(mount->firstHeld(30s).has_value());
            if (!c.timeout)
                stop.request_stop();
            if (running.wait_for(30s) != std::future_status::ready) {
                ADD_FAILURE() << "the run waited for the held child";
                mount.reset();
            }
            const ProcessResult result = running.get();
            EXPECT_EQ(result.end, c.end);
            EXPECT_TRUE(result.signaled);
            EXPECT_EQ(result.status, SIGKILL);
            // Once the mount is gone the read returns, and the child ends and is reaped.
            mount.reset();
            const auto until = std::chrono::steady_clock::now() + 10s;
            while ((::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
            expectNoChildLeft();
        }
    }

} // namespace
} // namespace zt3
