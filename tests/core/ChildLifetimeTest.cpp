#include "RunnerTestSupport.h"
#include "core/ProcessRunner.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// How long a child lives: with us, beyond us when it must finish, and not a moment longer
// than its output is ours.
namespace zt3 {
namespace {

    using namespace runnertest;
    using namespace std::chrono_literals;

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

    std::string readPid(const std::filesystem::path& file)
    {
        std::ifstream stream(file);
        std::string pid;
        stream >> pid;
        return pid;
    }

    // A process of our own runs the child and is killed while the child runs.
    void runInAProcessThatDies(const std::string& script, const std::filesystem::path& pidFile, const ProcessOptions& options)
    {
        const pid_t runner = ::fork();
        ASSERT_GE(runner, 0);
        if (runner == 0) {
            runProcess("/bin/sh", { "-c", script, "sh", pidFile.string() }, options);
            ::_exit(0);
        }
        ASSERT_TRUE(waitUntil([&] { return !readPid(pidFile).empty(); }));
        ::kill(runner, SIGKILL);
        ::waitpid(runner, nullptr, 0);
    }

    TEST(ProcessRunner, ChildDiesWithUs)
    {
        // Watched for its processor time too, it is as much ours, and reads nothing of ours.
        ProcessOptions limited;
        limited.processorTimeLimit = 30s;
        limited.idleTimeout = 30s;
        for (const auto& options : { ProcessOptions {}, limited }) {
            SCOPED_TRACE(options.processorTimeLimit ? "with processor limits" : "plain");
            testing::TemporaryFolder folder;
            const auto pidFile = folder / "pid";
            runInAProcessThatDies("readlink /proc/self/fd/0 > \"$1.input\"; echo $$ > \"$1.tmp\"; "
                                  "mv \"$1.tmp\" \"$1\"; exec sleep 60",
                pidFile, options);
            const auto pid = readPid(pidFile);
            EXPECT_TRUE(waitUntil([&] { return processGone(pid); })) << "the child outlived the runner";
            EXPECT_EQ(readPid(folder / "pid.input"), "/dev/null");
        }
    }

    TEST(ProcessRunner, ChildThatMustFinishOutlivesUsAndKeepsWriting)
    {
        testing::TemporaryFolder folder;
        const auto pidFile = folder / "pid";
        const auto done = folder / "done";
        ProcessOptions mustFinish;
        mustFinish.outlivesUs = true;
        // Lines written after our death must not fail (no broken pipe), and a hang-up is ignored.
        // The child writes once it is told that the runner is gone (for a minute at most).
        runInAProcessThatDies("echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; "
                              "i=0; while [ ! -e \"$1.gone\" ] && [ $i -lt 3000 ]; do sleep 0.02; i=$((i+1)); done; "
                              "kill -HUP $$; "
                              "i=0; while [ $i -lt 2000 ]; do echo line $i || exit 1; i=$((i+1)); done; "
                              "touch \"$1.done\"",
            pidFile, mustFinish);
        std::ofstream(folder / "pid.gone") << "";
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(folder / "pid.done"); }))
            << "the child did not finish after the runner died";
    }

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
        EXPECT_FALSE(processGone(helper)) << "the helper should still be holding the pipe";
        ::kill(std::stoi(helper), SIGKILL);
    }

} // namespace
} // namespace zt3
