/*
 * Tests runProcess, UTF8Repair, lastBytes and isValidUTF8 by running real /bin/sh and
 * /usr/bin/python3 children. Each test checks the returned status, signal flag, end reason and
 * kept output against what the child printed. A Recorder collects every onOutput call together
 * with its thread, so tests can check that the pieces join to the whole output, are valid UTF-8
 * and arrive on the calling thread. Parameterised suites cover shell outcomes, unstartable paths,
 * byte repair, stop reasons and strict UTF-8 checks. Further tests cover arguments, environment,
 * large output, concurrent runs and a runner process that is killed; most end by requiring that no
 * child is left unreaped.
 */
#include "devicelink/ProcessRunner.h"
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
        // Guards both vectors together, so texts[i] and threads[i] always describe the same call
        // even if calls overlap.
        std::mutex lock;
        std::vector<std::string> texts;
        std::vector<std::thread::id> threads;

        // The returned callback captures this, so the Recorder must outlive every run that is
        // given it.
        OutputCallback callback()
        {
            return [this](const std::string& text) {
                std::lock_guard guard(lock);
                texts.push_back(text);
                threads.push_back(std::this_thread::get_id());
            };
        }
    };

    // "sh" becomes $0, so the extra arguments become $1, $2 and so on inside the script; for
    // example, extra { "a b" } makes "$1" expand to the single word a b.
    ProcessResult runShell(const std::string& script, const OutputCallback& onOutput = {},
        const std::vector<std::string>& extra = {}, const std::optional<Environment>& environment = std::nullopt)
    {
        std::vector<std::string> arguments { "-c", script, "sh" };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runProcess("/bin/sh", arguments, environment, onOutput);
    }

    // Runs the program text given with -c, with the environment inherited unchanged.
    ProcessResult runPython(const std::string& program, const OutputCallback& onOutput = {})
    {
        return runProcess("/usr/bin/python3", { "-c", program }, std::nullopt, onOutput);
    }

    // Every child has been waited for: this test process has no child left at all.
    void expectNoChildLeft()
    {
        // errno is cleared first so that the ECHILD check cannot pass on a value left by an
        // earlier call. waitpid(-1, ..., WNOHANG) gives -1 with ECHILD only when no child exists
        // at all; a running or unreaped child gives 0 or its pid instead.
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    // status holds the exit code, or the signal number when signaled is true, as in the TERM case
    // with 15.
    struct ShellCase {
        const char* name;
        std::string script;
        int status;
        std::string output;
        bool signaled = false;
    };

    // Lets gtest name a failing case by its name instead of dumping the struct's bytes.
    void PrintTo(const ShellCase& value, std::ostream* out) { *out << value.name; }

    class ShellOutcome : public ::testing::TestWithParam<ShellCase> { };

    // Besides the result fields, the pieces passed to the callback must join to exactly the
    // expected output, so no text is lost, doubled or cut inside a character.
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

    // InputIsEmpty shows that standard input is /dev/null, so cat ends at once. KilledBySignal
    // sends TERM to the shell itself and gives 15 with signaled set, while exit 15 gives the same
    // number without it. WriterThatOutlivesTheChild expects a line written 0.3 s after the shell
    // exits to be captured.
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

    // Each extra argument reaches printf as exactly one word: spaces, quotes, $HOME, the empty
    // string, a leading dash and a multibyte character all arrive unchanged.
    TEST(ProcessRunner, PassesArgumentsVerbatimWithoutAShell)
    {
        const auto result = runShell("printf '[%s]' \"$@\"", {}, { "a b", "\"q\"", "$HOME", "", "-x", "中" });
        EXPECT_EQ(result.output, "[a b][\"q\"][$HOME][][-x][中]");
    }

    // The child sees this process's variables, with the given Environment overriding one and
    // adding one; the second run shows that the override applied only to that run.
    TEST(ProcessRunner, EnvironmentIsInheritedWithTheGivenVariablesOnTop)
    {
        ::setenv("ZT3_RUNNER_INHERITED", "kept", 1);
        ::setenv("ZT3_RUNNER_REPLACED", "old", 1);
        const auto result = runShell("printf '%s %s %s' \"$ZT3_RUNNER_INHERITED\" \"$ZT3_RUNNER_REPLACED\" \"$ZT3_RUNNER_NEW\"",
            {}, {}, Environment { { "ZT3_RUNNER_REPLACED", "new" }, { "ZT3_RUNNER_NEW", "added" } });
        EXPECT_EQ(result.output, "kept new added");
        EXPECT_EQ(runShell("printf '%s' \"$ZT3_RUNNER_REPLACED\"").output, "old");
    }

    // Python writes the first two bytes of 中, waits, then writes the last byte and x. The partial
    // bytes must be held back rather than replaced, so the callback gets a single whole piece.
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

    // A fileName of "." selects the folder itself as the program; mode is applied as permission
    // bits to the written file.
    struct UnstartableCase {
        const char* name;
        std::string fileName;   // created in a fresh folder unless empty
        std::string content;
        mode_t mode;
    };

    void PrintTo(const UnstartableCase& value, std::ostream* out) { *out << value.name; }

    class Unstartable : public ::testing::TestWithParam<UnstartableCase> { };

    // The path given to runProcess cannot be run: it is missing, a folder, a file without an
    // execute bit, or an executable file that is neither a script nor a binary. The error must be
    // a std::system_error with a nonzero code that names the path, with no callback and no child
    // left behind.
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
            // The mode bits map directly onto std::filesystem::perms, so 0644 gives no execute bit
            // and 0755 does.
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

    // 20,000,000 bytes in all: 15,000,000 on standard output, then 4,999,997 plus END on standard
    // error. The callback must see every byte, even though far less is kept.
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
        // The kept bytes are the very last ones, ending with the END written last on standard
        // error.
        EXPECT_TRUE(result.output.ends_with("xxxEND"));
        expectNoChildLeft();
    }

    // One million copies of a 3-byte character make 3,000,000 bytes. Every callback piece must
    // still be valid UTF-8 even where a read ends inside a character.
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
        // Each sleeper touches its started-i file, then polls every 20 ms until the stop file
        // exists.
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
        // Every quick thread keeps running echo until all sleepers have started and it has done at
        // least 20 runs, so quick runs overlap with sleepers starting.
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
        // Taken before the stop file is written, so it is true only if the quick threads finished
        // while every sleeper was still running.
        const bool quickRunsFinishedAlone = quickDone == quickThreads;
        // Creating the stop file ends every sleeper's loop, which lets the joins below return.
        std::ofstream(stopFile).put('\n');
        for (auto& thread : threads)
            thread.join();
        EXPECT_TRUE(quickRunsFinishedAlone);
        EXPECT_EQ(quickFailures, 0);
        expectNoChildLeft();
    }

    // The pieces are fed in order to one UTF8Repair; text is what all the feeds plus finish must
    // produce.
    struct RepairCase {
        const char* name;
        std::vector<std::string> pieces;
        std::string text;
    };

    void PrintTo(const RepairCase& value, std::ostream* out) { *out << value.name; }

    class Repair : public ::testing::TestWithParam<RepairCase> { };

    // feed returns whatever is complete so far and keeps an unfinished sequence for the next
    // piece. finish turns a leftover partial sequence into one replacement character, as
    // TruncatedAtTheEnd shows.
    TEST_P(Repair, ReplacesInvalidBytesAndKeepsTheRest)
    {
        UTF8Repair repair;
        std::string text;
        for (const auto& piece : GetParam().pieces)
            text += repair.feed(piece);
        text += repair.finish();
        EXPECT_EQ(text, GetParam().text);
        EXPECT_TRUE(isValidUTF8(text));
    }

    // A truncated sequence gives one replacement. BadThirdByte gives two: one for the cut-off e4
    // b8 pair and one for the c0 that cut it. The surrogate and overlong cases give one
    // replacement per byte: three and two.
    INSTANTIATE_TEST_SUITE_P(ProcessRunner, Repair,
        ::testing::Values(RepairCase { "Valid", { "a中🙂" }, "a中🙂" },
            RepairCase { "SplitThreeWays", { "\xe4", "\xb8", "\xadx" }, "中x" },
            RepairCase { "SplitFourByte", { "\xf0\x9f", "\x99\x82" }, "🙂" },
            RepairCase { "ByteFF", { "ok\xff", "ok" }, "ok\uFFFDok" },
            RepairCase { "TruncatedBeforeAscii", { "\xe4\xb8x" }, "\uFFFDx" },
            RepairCase { "TruncatedAtTheEnd", { "ok\xe4\xb8" }, "ok\uFFFD" },
            RepairCase { "BadThirdByte", { "\xe4\xb8\xc0" }, "\uFFFD\uFFFD" },
            RepairCase { "Surrogate", { "\xed\xa0\x80" }, "\uFFFD\uFFFD\uFFFD" },
            RepairCase { "Overlong", { "\xc0\xaf" }, "\uFFFD\uFFFD" },
            RepairCase { "LoneContinuationAcrossPieces", { "a", "\x80", "b" }, "a\uFFFDb" }),
        [](const auto& info) { return std::string(info.param.name); });

    // Keeps at most n bytes from the end and drops a partial leading character. For example, "a中b"
    // is 5 bytes; its last 3 start inside 中, so only "b" is kept, while 4 bytes fit "中b" whole.
    TEST(ProcessRunner, KeptOutputIsTheEndOnACharacterBoundary)
    {
        EXPECT_EQ(lastBytes("abc", 5), "abc");
        EXPECT_EQ(lastBytes("abcdef", 3), "def");
        EXPECT_EQ(lastBytes("a中b", 3), "b"); // "中" does not fit whole
        EXPECT_EQ(lastBytes("a中b", 4), "中b");
        EXPECT_EQ(lastBytes("abc", 0), "");
    }

    // status is the signal that ended the child when it was stopped, and its exit code otherwise.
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

    // When showsProgress is given, the chatter case shows that output it rejects does not restart
    // the stall clock.
    ProcessOptions withStall(std::chrono::milliseconds stall, std::function<bool(const std::string&)> showsProgress = {})
    {
        ProcessOptions options;
        options.stallTimeout = stall;
        options.showsProgress = std::move(showsProgress);
        return options;
    }

    bool saysProgress(const std::string& text) { return text.find("progress") != std::string::npos; }

    class Stopping : public ::testing::TestWithParam<StopCase> { };

    // No callback is given, yet result.output must still begin with the started line printed
    // before the child was stopped.
    TEST_P(Stopping, EndsTheChildAndSaysWhy)
    {
        const auto& param = GetParam();
        const auto result = runProcess("/bin/sh", { "-c", param.script }, param.options);
        EXPECT_EQ(result.end, param.end);
        EXPECT_EQ(result.status, param.status);
        EXPECT_THAT(result.output, ::testing::StartsWith("started"));
        expectNoChildLeft();
    }

    // The child that traps TERM ends by SIGKILL, so a second, stronger signal must follow the
    // ignored one. Chatter every 50 ms still stalls because saysProgress rejects it. Progress
    // every 100 ms, within a 2000 ms stall limit, lets the loop finish with status 0.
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
            StopCase { "QuickRunWithinItsTimeout", "echo started", withTimeout(30s), ProcessEnd::exited, 0 }),
        [](const auto& info) { return std::string(info.param.name); });

    // The file is missing once the process is reaped. The state letter follows the ") " that
    // closes the command name, and Z marks a zombie.
    bool processGone(const std::string& pid)
    {
        // A zombie waiting for its new parent counts as gone.
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const auto state = line.find(") ");
        return state != std::string::npos && line[state + 2] == 'Z';
    }

    // Polls every 20 ms and returns false once the limit has passed without the condition holding.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Gives an empty string while the file is missing or empty, which callers read as the pid not
    // being written yet.
    std::string readPid(const std::filesystem::path& file)
    {
        std::ifstream stream(file);
        std::string pid;
        stream >> pid;
        return pid;
    }

    // A process of our own runs the child and is killed while the child runs.
    void runInAProcessThatDies(const std::string& script, const std::filesystem::path& pidFile, bool outlivesUs)
    {
        // The forked process runs the child and then calls _exit. The parent waits until the
        // script has written its pid, kills the runner with SIGKILL, which cannot be caught, and
        // reaps it.
        const pid_t runner = ::fork();
        ASSERT_GE(runner, 0);
        if (runner == 0) {
            ProcessOptions options;
            options.outlivesUs = outlivesUs;
            runProcess("/bin/sh", { "-c", script, "sh", pidFile.string() }, options);
            ::_exit(0);
        }
        // The script writes to a .tmp file and renames it, so a non-empty read always sees a whole
        // pid.
        ASSERT_TRUE(waitUntil([&] { return !readPid(pidFile).empty(); }));
        ::kill(runner, SIGKILL);
        ::waitpid(runner, nullptr, 0);
    }

    // With outlivesUs false, the sleeping child must be gone or a zombie within 30 s of its
    // runner's death.
    TEST(ProcessRunner, ChildDiesWithUs)
    {
        testing::TemporaryFolder folder;
        const auto pidFile = folder / "pid";
        runInAProcessThatDies("echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 60", pidFile, false);
        const auto pid = readPid(pidFile);
        EXPECT_TRUE(waitUntil([&] { return processGone(pid); })) << "the child outlived the runner";
    }

    // With outlivesUs true, the child hangs itself up, then writes 2000 lines after the runner's
    // death. A failing echo exits 1 before pid.done is touched, so the done file proves that every
    // write succeeded.
    TEST(ProcessRunner, ChildThatMustFinishOutlivesUsAndKeepsWriting)
    {
        testing::TemporaryFolder folder;
        const auto pidFile = folder / "pid";
        const auto done = folder / "done";
        // Lines written after our death must not fail (no broken pipe), and a hang-up is ignored.
        runInAProcessThatDies("echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; sleep 0.5; kill -HUP $$; "
                              "i=0; while [ $i -lt 2000 ]; do echo line $i || exit 1; i=$((i+1)); done; "
                              "touch \"$1.done\"",
            pidFile, true);
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(folder / "pid.done"); }))
            << "the child did not finish after the runner died";
    }

    // With outlivesUs set, the run reports the same things as any other: standard input /dev/null,
    // the repaired invalid byte, the exit status, and callback pieces that join to the output.
    TEST(ProcessRunner, ChildThatMustFinishReportsLikeAnyOther)
    {
        ProcessOptions options;
        options.outlivesUs = true;
        Recorder recorder;
        options.onOutput = recorder.callback();
        const auto result = runProcess("/bin/sh",
            { "-c", "readlink /proc/self/fd/0; i=0; while [ $i -lt 3000 ]; do echo line $i; i=$((i+1)); done; "
                    "printf 'bad\\377end'; exit 4" },
            options);
        EXPECT_EQ(result.status, 4);
        EXPECT_TRUE(result.output.starts_with("/dev/null\nline 0\n")) << result.output.substr(0, 100);
        EXPECT_TRUE(result.output.ends_with("line 2999\nbad\uFFFDend"));
        std::string joined;
        for (const auto& text : recorder.texts)
            joined += text;
        EXPECT_EQ(joined, result.output);
        expectNoChildLeft();
    }

    TEST(ProcessRunner, HelperHoldingTheOutputDoesNotKeepUsWaiting)
    {
        testing::TemporaryFolder folder;
        const auto pidFile = folder / "helper";
        // The helper sleeps far longer than the run may take; the child itself ends at once.
        const auto result = runShell("sleep 120 & echo $! > \"$1\"; echo done", {}, { pidFile.string() });
        const auto helper = readPid(pidFile);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "done\n");
        EXPECT_EQ(result.end, ProcessEnd::exited);
        // The helper is checked alive before it is killed, so the run returned while the pipe was
        // still held open.
        EXPECT_FALSE(processGone(helper)) << "the helper should still be holding the pipe";
        ::kill(std::stoi(helper), SIGKILL);
    }

    // The cases accept NUL and every shortest form up to the highest code point. They reject
    // overlong forms, surrogates, values above the maximum, lead bytes F5 and FF, and lone,
    // missing or wrong continuation bytes.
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
