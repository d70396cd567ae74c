// A write that outlives the window that started it: found through its record at the next
// start, told apart from a process that took over its pid, waited for, and its end told.

#include "texts/Texts.h"
#include "devicelink/WriteRecord.h"
#include "core/AppError.h"
#include "devicelink/DeviceWrite.h"
#include "devicelink/Discovery.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt3 {
namespace {

    using namespace std::chrono_literals;
    using Json = nlohmann::json;
    constexpr const char* python = "/usr/bin/python3";

    // Reads the whole file as bytes; a file that cannot be opened gives an empty string, because
    // the stream buffer then reports end of input at once.
    std::string readAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // Polls every 20 ms until the limit runs out, then checks one last time, so a condition that
    // became true during the final sleep still counts; with a 200 ms limit that is about ten polls
    // plus the closing check.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
    {
        for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms))
            if (condition())
                return true;
        return condition();
    }

    // The stand-in tool waits for the test at each step: "go" once its window is gone, then
    // it floods its output; "finish" once the flood has been measured. The marker files lie
    // beside the tool.
    std::string orphanTool(const std::string& ending)
    {
        // The tool prints 10% and leaves the "started" marker, then blocks on "go"; the flood is
        // 20 × 1024 lines of 1008 bytes each, about 20 MB, written with os.write straight to fd 1
        // so no Python buffering hides it; the given ending runs only after "finish".
        return R"(import os, signal, sys, time
here = os.path.dirname(os.path.abspath(__file__))
def marker(name): return os.path.join(here, name)
def wait_for(name):
    while not os.path.exists(marker(name)): time.sleep(0.02)
print('Programming animation: 10%', flush=True)
open(marker('started'), 'w').close()
wait_for('go')
line = b'debug: ' + b'.' * 1000 + b'\n'
for _ in range(20 * 1024): os.write(1, line)
open(marker('flooded'), 'w').close()
wait_for('finish')
)" + ending;
    }

    // An empty kind and percent mean the orphaned write is expected to succeed; otherwise the
    // recorded failure must carry both.
    struct Orphan {
        const char* name;
        const char* ending;
        std::optional<WriteFailureKind> kind;
        std::optional<int> percent;
    };

    // Lets gtest name the parameter by its short name in failure messages instead of dumping its
    // bytes.
    void PrintTo(const Orphan& orphan, std::ostream* out) { *out << orphan.name; }

    class OrphanedWrite : public ::testing::TestWithParam<Orphan> {
    protected:
        // Creates the empty marker file that the tool's wait_for loop polls for.
        void touch(const char* name) { std::ofstream(folder / name).close(); }

        // Starts the write in a child process that stands for the window, and kills that
        // child once the tool runs.
        void startAndKillTheWindow(const std::string& tool)
        {
            // The tool and image must exist before the fork so the child that starts the write
            // finds them.
            std::ofstream(folder / "tool.py") << tool;
            std::ofstream(folder / "image.bin") << "image";
            // The child plays the window; _exit ends it without returning into the test body or
            // running destructors such as the shared folder's.
            const pid_t window = ::fork();
            ASSERT_GE(window, 0);
            if (window == 0) {
                runAnimationWrite(write(), {});
                ::_exit(0);
            }
            // The kill and reap happen before the started assertion, so a tool that never starts
            // cannot leave the child running when ASSERT returns early.
            const bool started = waitFor([&] { return std::filesystem::exists(folder / "started"); });
            ASSERT_EQ(::kill(window, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(window, &status, 0), window);
            ASSERT_TRUE(started) << "the tool never ran";
        }

        // Points the write at the tool script, image and backup inside the folder, with the guard
        // script taken from beside the device tool script and the folder as the place for the
        // record.
        AnimationWrite write() const
        {
            return { python, (folder / "tool.py").string(), "/dev/null", folder / "image.bin", folder / "backup.bin", 100,
                writeGuardPath(deviceToolScriptPath()), folder.path(), 60s, 120s };
        }

        // The size of the output file that the killed window shared with the guard.
        off_t guardOutputSize()
        {
            // /proc/<guard_pid>/fd/1 resolves to whatever the guard's stdout points at, so stat
            // gives that file's current size; if stat fails the zeroed info makes the result 0,
            // and the EXPECT reports the path.
            const auto record = Json::parse(readAll(writeRecordPath(folder.path())));
            struct stat info { };
            const auto output = "/proc/" + std::to_string(record.at("guard_pid").get<int>()) + "/fd/1";
            EXPECT_EQ(::stat(output.c_str(), &info), 0) << output;
            return info.st_size;
        }

        testing::TemporaryFolder folder;
    };

    TEST_P(OrphanedWrite, IsFoundRunningKeepsItsOutputBoundedAndTellsHowItEnded)
    {
        startAndKillTheWindow(orphanTool(GetParam().ending));

        // The tool is still blocked on "go", so the record must read as running, with no end yet.
        const auto running = findRecordedWrite(folder.path());
        ASSERT_TRUE(running);
        EXPECT_TRUE(running->running);
        EXPECT_FALSE(running->end);
        EXPECT_EQ(running->image, (folder / "image.bin").string());
        // The start stamp has a four-digit year, two-digit month and day, a T, six time digits and
        // a Z, with no separators in the time.
        EXPECT_TRUE(std::regex_match(running->started, std::regex(R"(\d{4}-\d\d-\d\dT\d{6}Z)"))) << running->started;
        // A new write is refused before it starts, and the record of the running one stays.
        const auto recordText = readAll(writeRecordPath(folder.path()));
        // runAnimationWrite must throw AppError here; returning normally means the refusal check
        // failed, and the refusal text must quote the running write's start stamp.
        try {
            runAnimationWrite(write(), {});
            ADD_FAILURE() << "a second write started while the first still runs";
        } catch (const AppError& refusal) {
            EXPECT_EQ(describeBytes(refusal), "另一次烧写仍在进行（开始于 " + running->started + "），等它结束后才能再次烧写。");
        }
        // Byte-for-byte comparison shows the refused attempt neither rewrote nor removed the
        // record.
        EXPECT_EQ(readAll(writeRecordPath(folder.path())), recordText);
        // Not over yet: waiting a moment gives back the same running write.
        const auto stillRunning = waitForRecordedWrite(folder.path(), 200ms);
        ASSERT_TRUE(stillRunning);
        EXPECT_TRUE(stillRunning->running);

        // 20 MB after the window died: none of it may pile up in the output it left.
        const auto sizeAtDeath = guardOutputSize();
        touch("go");
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder / "flooded"); }, 60s));
        EXPECT_EQ(guardOutputSize(), sizeAtDeath);
        touch("finish");

        const auto ended = waitForRecordedWrite(folder.path(), 30s);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(ended->running);
        ASSERT_TRUE(ended->end);
        // About 20 MB was printed, yet the recorded output must stay within 64 KiB.
        EXPECT_LE(ended->end->result.output.size(), 64u * 1024);
        const auto outcome = recordedOutcome(*ended);
        if (!GetParam().kind) {
            // The message after EXPECT_TRUE is built only when the expectation fails, so
            // outcome.failure is dereferenced only when it is set.
            EXPECT_TRUE(outcome.succeeded()) << burnFailureTexts(*outcome.failure).headline.toStdString();
        } else {
            ASSERT_FALSE(outcome.succeeded());
            EXPECT_EQ(outcome.failure->kind, *GetParam().kind);
            EXPECT_EQ(outcome.failure->percent, GetParam().percent);
        }
        // After forgetting, the folder must hold no record, so a later start finds nothing.
        forgetRecordedWrite(folder.path());
        EXPECT_FALSE(findRecordedWrite(folder.path()));
    }

    // The three endings reach 100%, crash with SIGSEGV after 50%, or stop at 70%, giving success,
    // crashed at 50 and shortOfFull at 70.
    INSTANTIATE_TEST_SUITE_P(WriteRecord, OrphanedWrite,
        ::testing::Values(
            Orphan { "Finishes", "for p in range(11, 101): print('Programming animation: %d%%' % p, flush=True)\n",
                std::nullopt, std::nullopt },
            Orphan { "CrashesHalfWay",
                "for p in range(11, 51): print('Programming animation: %d%%' % p, flush=True)\n"
                "os.kill(os.getpid(), signal.SIGSEGV)\n",
                WriteFailureKind::crashed, 50 },
            Orphan { "StopsShortOfFull", "print('Programming animation: 70%', flush=True)\n",
                WriteFailureKind::shortOfFull, 70 }),
        [](const auto& info) { return std::string(info.param.name); });

    // Fields of /proc/self/stat after the command name; the start time is the 20th.
    std::string ownStartTicks()
    {
        // The command name sits in parentheses and may itself contain spaces or ')', so counting
        // starts after the last ')' and skips it and the following space.
        const auto stat = readAll("/proc/self/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int index = 0; index < 20; ++index)
            fields >> field;
        return field;
    }

    std::string bootId()
    {
        // Only the trailing newline is stripped; if the text were all newlines, find_last_not_of
        // gives npos, npos + 1 wraps to 0, and everything is erased.
        auto id = readAll("/proc/sys/kernel/random/boot_id");
        id.erase(id.find_last_not_of("\n") + 1);
        return id;
    }

    // change edits one field of a record that otherwise matches this process, and running is what
    // findRecordedWrite must then report.
    struct Identity {
        const char* name;
        std::function<void(Json&)> change;
        bool running;
    };

    void PrintTo(const Identity& identity, std::ostream* out) { *out << identity.name; }

    class RecordedIdentity : public ::testing::TestWithParam<Identity> { };

    // A record naming this very test process as the tool: it runs exactly while the pid,
    // its start time, the boot and the program all match.
    TEST_P(RecordedIdentity, RunsOnlyWhileTheRecordedProcessItselfRuns)
    {
        testing::TemporaryFolder folder;
        const auto commandLine = readAll("/proc/self/cmdline");
        // tool[0] is this process's own executable, the first NUL-terminated entry of its cmdline,
        // and tool_pid and tool_start are its own pid and start ticks, so the unchanged record
        // describes a running tool.
        Json record { { "deadline_seconds", 60 }, { "guard_pid", 0 }, { "guard_start", nullptr },
            { "boot_id", bootId() }, { "image", "/w/generated/a.bin" }, { "started", "2026-01-02T030405Z" },
            { "tool", { commandLine.substr(0, commandLine.find('\0')), "-B", "vexa.py" } }, { "tool_pid", ::getpid() },
            { "tool_start", std::stoull(ownStartTicks()) } };
        GetParam().change(record);
        std::ofstream(writeRecordPath(folder.path())) << record.dump();

        const auto found = findRecordedWrite(folder.path());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->running, GetParam().running);
        EXPECT_EQ(found->image, "/w/generated/a.bin");
        EXPECT_FALSE(found->end);
        // A recorded write that is not running and has no end is reported as interrupted, with the
        // gadget's state unknown.
        if (!found->running) {
            const auto outcome = recordedOutcome(*found);
            ASSERT_FALSE(outcome.succeeded());
            EXPECT_EQ(outcome.failure->kind, WriteFailureKind::interrupted);
            EXPECT_EQ(outcome.failure->gadget(), GadgetState::unknown);
        }
    }

    pid_t reapedChild()
    {
        // The child exits at once and is reaped, so the returned pid names a process that has
        // already ended.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    // Each case breaks exactly one part of the identity; a start time one tick later stands for a
    // process that took over the pid after the recorded one.
    INSTANTIATE_TEST_SUITE_P(WriteRecord, RecordedIdentity,
        ::testing::Values(Identity { "SameProcess", [](Json&) {}, true },
            Identity { "PidGivenToAProcessStartedLater",
                [](Json& record) { record["tool_start"] = record["tool_start"].get<std::uint64_t>() + 1; }, false },
            Identity { "PidNowRunsAnotherProgram", [](Json& record) { record["tool"][0] = "/usr/bin/other"; }, false },
            Identity { "RecordedBeforeAReboot", [](Json& record) { record["boot_id"] = "not-this-boot"; }, false },
            Identity { "ProcessGone", [](Json& record) { record["tool_pid"] = reapedChild(); }, false }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(WriteRecord, UnreadableRecordStandsForAWriteThatEndedNobodyKnowsHow)
    {
        testing::TemporaryFolder folder;
        // With no record file there is nothing to find at all, unlike the unreadable cases below.
        EXPECT_FALSE(findRecordedWrite(folder.path()));
        // Empty text, cut-off JSON, a JSON array and 2 << 20 = 2,097,152 spaces must each still
        // yield a found, ended write, reported as interrupted.
        std::vector<std::string> texts { "", "{\"image\": ", "[1, 2]" };
        texts.emplace_back(std::size_t { 2 } << 20, ' '); // too big to be a record
        for (const auto& text : texts) {
            // Each ofstream truncates the file, so every pass reads only its own text.
            std::ofstream(writeRecordPath(folder.path())) << text;
            const auto found = findRecordedWrite(folder.path());
            ASSERT_TRUE(found) << text.substr(0, 20);
            EXPECT_FALSE(found->running);
            const auto outcome = recordedOutcome(*found);
            ASSERT_FALSE(outcome.succeeded());
            EXPECT_EQ(outcome.failure->kind, WriteFailureKind::interrupted);
        }
    }

    // Nobody watches an orphan's progress, so its guard stops it at the deadline itself.
    TEST(WriteRecord, GuardStopsAToolPastItsDeadlineAndRecordsIt)
    {
        testing::TemporaryFolder folder;
        // The tool reports 10% and then sleeps for an hour, so only the guard's deadline can end
        // it.
        std::ofstream(folder / "tool.py") << "import time\n"
                                             "print('Programming animation: 10%', flush=True)\n"
                                             "time.sleep(3600)\n";
        const auto started = std::chrono::steady_clock::now();
        ProcessOptions options;
        options.outlivesUs = true;
        options.timeout = 30s; // the test's own safety net, far beyond the guard's second
        // The guard takes the record path, a deadline of 1 second, the image name, and after "--"
        // the tool command it runs.
        const auto result = runProcess(python,
            { "-B", writeGuardPath(deviceToolScriptPath()).string(), writeRecordPath(folder.path()).string(), "1",
                "image.bin", "--", python, (folder / "tool.py").string() },
            options);
        // Returning well under 10 s shows the guard's one-second deadline stopped the tool, not
        // the 30 s timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        // The run must come back as exited, yet with signaled set and status SIGTERM.
        EXPECT_EQ(result.end, ProcessEnd::exited);
        EXPECT_TRUE(result.signaled);
        EXPECT_EQ(result.status, SIGTERM);

        const auto found = findRecordedWrite(folder.path());
        ASSERT_TRUE(found);
        EXPECT_FALSE(found->running);
        const auto outcome = recordedOutcome(*found);
        ASSERT_FALSE(outcome.succeeded());
        // The guard's record must name the deadline as the cause, keep the last percent seen (10)
        // and the 1 s limit, which the headline repeats.
        EXPECT_EQ(outcome.failure->kind, WriteFailureKind::deadlinePassed);
        EXPECT_EQ(outcome.failure->percent, 10);
        EXPECT_EQ(outcome.failure->limit, 1s);
        EXPECT_EQ(burnFailureTexts(*outcome.failure).headline.toStdString(), "烧写超过 1 秒仍未结束，已停止（停在 10%）");
    }

} // namespace
} // namespace zt3
