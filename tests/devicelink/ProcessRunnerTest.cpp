#include "devicelink/ProcessRunner.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zt3 {
namespace {

    using ::testing::ElementsAre;
    using ::testing::HasSubstr;
    using namespace std::chrono_literals;

    // Every text handed to onOutput, in order, with the thread it came from.
    struct Recorder {
        std::mutex lock;
        std::vector<std::string> texts;
        std::vector<std::thread::id> threads;

        OutputCallback callback()
        {
            return [this](const std::string& text) {
                std::lock_guard guard(lock);
                texts.push_back(text);
                threads.push_back(std::this_thread::get_id());
            };
        }
    };

    ProcessResult runShell(const std::string& script, const OutputCallback& onOutput = {},
        const std::vector<std::string>& extra = {}, const std::optional<Environment>& environment = std::nullopt)
    {
        std::vector<std::string> arguments { "-c", script, "sh" };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runProcess("/bin/sh", arguments, environment, onOutput);
    }

    ProcessResult runPython(const std::string& program, const OutputCallback& onOutput = {})
    {
        return runProcess("/usr/bin/python3", { "-c", program }, std::nullopt, onOutput);
    }

    // Every child has been waited for: this test process has no child left at all.
    void expectNoChildLeft()
    {
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    struct ShellCase {
        const char* name;
        std::string script;
        int status;
        std::string output;
    };

    void PrintTo(const ShellCase& value, std::ostream* out) { *out << value.name; }

    class ShellOutcome : public ::testing::TestWithParam<ShellCase> { };

    TEST_P(ShellOutcome, ReturnsStatusAndTheWholeOutput)
    {
        const auto& param = GetParam();
        Recorder recorder;
        const auto result = runShell(param.script, recorder.callback());
        EXPECT_EQ(result.status, param.status);
        EXPECT_EQ(result.output, param.output);
        // Whatever reached the callback was valid text and, joined, never more than the output.
        for (const auto& text : recorder.texts) {
            EXPECT_TRUE(isValidUTF8(text));
            EXPECT_FALSE(text.empty());
        }
        if (param.output.empty()) {
            EXPECT_TRUE(recorder.texts.empty());
        }
        expectNoChildLeft();
    }

    INSTANTIATE_TEST_SUITE_P(ProcessRunner, ShellOutcome,
        ::testing::Values(ShellCase { "NoOutput", "exit 0", 0, "" },
            ShellCase { "NoOutputNonZero", "exit 7", 7, "" },
            ShellCase { "StandardErrorOnly", "printf 'oops: 出错' >&2", 0, "oops: 出错" },
            ShellCase { "StatusOneWithMessage", "echo failed; exit 1", 1, "failed\n" },
            ShellCase { "StreamsInterleavedInOrder", "echo a; echo b >&2; echo c", 0, "a\nb\nc\n" },
            ShellCase { "InvalidUTF8GivesEmptyText", "printf 'ok\\377ok'; exit 3", 3, "" },
            ShellCase { "KilledBySignalGivesSignalNumber", "echo bye; kill -TERM $$", 15, "bye\n" },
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

    TEST(ProcessRunner, CallsCarryEverythingSoFarAndTheLastCallOnlyTheLateTail)
    {
        testing::TemporaryFolder folder;
        const auto pidFile = folder / "pid";
        const auto goFile = folder / "go";
        // The child prints a first piece and, once the callback has seen it, a second
        // one just before exiting. The callback holds the reader until the child has
        // been waited for, so the second piece can only arrive as the tail.
        const std::string script = "echo $$ > \"$1\"; printf 'first\\n'; "
                                   "while [ ! -e \"$2\" ]; do sleep 0.01; done; printf 'second\\n'";
        Recorder recorder;
        const auto record = recorder.callback();
        const auto onOutput = [&](const std::string& text) {
            record(text);
            if (text != "first\n")
                return;
            std::ifstream pidStream(pidFile);
            std::string pid;
            pidStream >> pid;
            std::ofstream(goFile).put('\n');
            while (std::filesystem::exists("/proc/" + pid))
                std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(200ms);
        };
        const auto result = runShell(script, onOutput, { pidFile.string(), goFile.string() });
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "first\nsecond\n");
        EXPECT_THAT(recorder.texts, ElementsAre("first\n", "second\n"));
        ASSERT_EQ(recorder.threads.size(), 2u);
        EXPECT_NE(recorder.threads[0], std::this_thread::get_id());
        EXPECT_EQ(recorder.threads[1], std::this_thread::get_id());
    }

    TEST(ProcessRunner, CallsWhileRunningGrowAndEndWithTheWholeText)
    {
        Recorder recorder;
        const auto result = runPython("import sys, time\n"
                                      "for i in range(5):\n"
                                      "    print('Programming animation: %d%%' % (i * 25), flush=True); time.sleep(0.05)\n",
            recorder.callback());
        ASSERT_FALSE(recorder.texts.empty());
        const auto& texts = recorder.texts;
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            EXPECT_TRUE(result.output.starts_with(texts[i])) << texts[i];
            if (i > 0) {
                EXPECT_GT(texts[i].size(), texts[i - 1].size());
            }
        }
        // The last call is either a read during the run (all text so far) or the tail.
        const auto& last = texts.back();
        EXPECT_TRUE(last == result.output || (texts.size() >= 2 && texts[texts.size() - 2] + last == result.output));
        EXPECT_THAT(result.output, HasSubstr("Programming animation: 100%\n"));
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
        const auto result = runPython("import sys\n"
                                      "sys.stdout.buffer.write(b'x' * 15000000)\n"
                                      "sys.stdout.flush()\n"
                                      "sys.stderr.buffer.write(b'x' * 5000000)\n");
        EXPECT_EQ(result.status, 0);
        ASSERT_EQ(result.output.size(), size);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), 'x'), static_cast<std::ptrdiff_t>(size));
        expectNoChildLeft();
    }

    TEST(ProcessRunner, SeveralMegabytesWithACallbackArriveWhole)
    {
        std::size_t calls = 0;
        std::size_t longest = 0;
        const auto result = runPython("import sys\nsys.stdout.buffer.write('中'.encode() * 1000000)\n",
            [&](const std::string& text) {
                ++calls;
                longest = std::max(longest, text.size());
            });
        EXPECT_EQ(result.output.size(), 3'000'000u);
        EXPECT_TRUE(isValidUTF8(result.output));
        EXPECT_GE(calls, 1u);
        EXPECT_LE(longest, result.output.size());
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

    struct UTF8Case {
        const char* name;
        std::string bytes;
        bool valid;
    };

    void PrintTo(const UTF8Case& value, std::ostream* out) { *out << value.name; }

    class UTF8Validity : public ::testing::TestWithParam<UTF8Case> { };

    TEST_P(UTF8Validity, IsStrict)
    {
        EXPECT_EQ(isValidUTF8(GetParam().bytes), GetParam().valid);
    }

    INSTANTIATE_TEST_SUITE_P(ProcessRunner, UTF8Validity,
        ::testing::Values(UTF8Case { "Empty", "", true }, UTF8Case { "Ascii", "abc\n\t", true },
            UTF8Case { "Nul", std::string("a\0b", 3), true }, UTF8Case { "TwoBytes", "\xc2\x80\xdf\xbf", true },
            UTF8Case { "ThreeBytes", "\xe0\xa0\x80\xe4\xb8\xad\xef\xbf\xbf", true },
            UTF8Case { "FourBytes", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
            UTF8Case { "LastBeforeSurrogates", "\xed\x9f\xbf", true },
            UTF8Case { "OverlongTwoBytes", "\xc0\xaf", false }, UTF8Case { "OverlongC1", "\xc1\xbf", false },
            UTF8Case { "OverlongThreeBytes", "\xe0\x80\xaf", false },
            UTF8Case { "OverlongFourBytes", "\xf0\x8f\xbf\xbf", false },
            UTF8Case { "HighSurrogate", "\xed\xa0\x80", false }, UTF8Case { "LowSurrogate", "\xed\xbf\xbf", false },
            UTF8Case { "AboveMaximum", "\xf4\x90\x80\x80", false }, UTF8Case { "LeadF5", "\xf5\x80\x80\x80", false },
            UTF8Case { "LoneContinuation", "a\x80", false }, UTF8Case { "TruncatedAtEnd", "ok\xe4\xb8", false },
            UTF8Case { "TruncatedBeforeAscii", "\xe4\xb8x", false },
            UTF8Case { "BadThirdByte", "\xe4\xb8\xc0", false }, UTF8Case { "ByteFF", "\xff", false }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3
