// Device writes against small stand-in tools that lie, loop, crash or say nothing: each must
// end, within its limits, as the failure that tells the user what happened.

#include "devicelink/DeviceWrite.h"
#include "texts/Texts.h"
#include "devicelink/DeviceTool.h"
#include "devicelink/Discovery.h"
#include "devicelink/WriteRecord.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;

    // Every scripted tool in these tests runs under this interpreter path.
    constexpr const char* python = "/usr/bin/python3";

    // Python lines that print progress reports from `first` to `last` percent.
    std::string reports(int first, int last, const char* pause = "0")
    {
        // Python's range excludes its end, hence last + 1; for example, reports(0, 2) prints 0%,
        // 1% and 2%. In the Python format string, %% prints as a single %. flush=True sends each
        // line to the pipe at once, so the progress timing the tests expect holds.
        return "for p in range(" + std::to_string(first) + ", " + std::to_string(last + 1)
            + "): print('Programming animation: %d%%' % p, flush=True); time.sleep(" + pause + ")\n";
    }

    // `line` over and over.
    std::string endlessly(const std::string& line) { return "while True:\n    " + line; }

    // Short limits for the tests; the real ones are writeStallLimit and writeDeadline().
    constexpr std::chrono::milliseconds stallLimit = 1s;
    // The expected headlines quote both limits, 1 second and 4 seconds, so changing either one
    // means changing those texts.
    constexpr std::chrono::milliseconds deadline = 4s;

    // One row per scripted tool: the tool's body and what judging its write must give.
    struct HostileTool {
        const char* name;
        std::string body; // the stand-in tool, after "import os, signal, sys, time"
        // A row with no kind is the success case. Its percent, status, gadget and texts are then
        // left unchecked.
        std::optional<WriteFailureKind> kind; // nothing: a success
        std::optional<int> percent;
        // This is the exit status, or the signal number when a signal ended the tool: SIGTERM when
        // the run stopped it, SIGSEGV when it crashed.
        int status;
        GadgetState gadget;
        const char* headline;
        const char* phase;
        // OutlastsTheDeadline raises this to 60 s, so that its hour-long sleep reaches the 4 s
        // deadline before any stall is detected.
        std::chrono::milliseconds stall = stallLimit;
    };

    // gtest prints the row's name for a parameter instead of a dump of its bytes.
    void PrintTo(const HostileTool& tool, std::ostream* out) { *out << tool.name; }

    class DeviceWrite : public ::testing::TestWithParam<HostileTool> {
    protected:
        WriteEnd write(const std::string& body, std::vector<double>* seen = nullptr,
            std::chrono::milliseconds stall = stallLimit, WriteCheck check = WriteCheck::fast)
        {
            const auto tool = folder / "tool.py";
            // The import line comes first so every body can use os, signal, sys and time. The
            // temporary ofstream closes at the end of the statement, before the tool runs.
            std::ofstream(tool) << "import os, signal, sys, time\n" << body;
            std::ofstream(folder / "image.bin") << std::string(1024, 'x');
            // The port is /dev/null and the interval is 100. The workspace is the test's own
            // folder, which is where the record checked in the test below would be.
            AnimationWrite run { python, tool.string(), "/dev/null", folder / "image.bin", folder / "backup.bin", 100,
                writeGuardPath(deviceToolScriptPath()), folder.path(), stall, deadline, check };
            // The lambda copies the pointer. With nullptr, percentages are simply dropped.
            return runAnimationWrite(run, [seen](double percent) {
                if (seen)
                    seen->push_back(percent);
            });
        }

        testing::TemporaryFolder folder;
    };

    TEST_P(DeviceWrite, EndsAsTheFailureThatSaysWhatHappened)
    {
        const auto& tool = GetParam();
        const auto started = Clock::now();
        const auto end = write(tool.body, nullptr, tool.stall);
        // The elapsed time covers the whole run, including stopping the tool and judging nothing
        // else.
        const auto took = Clock::now() - started;
        // Every run ends by its deadline, plus the time a stopped tool is given to terminate
        // and the guard to report; a write that never ends would hang here instead.
        EXPECT_LT(took, deadline + 8s);

        // The write record must be gone after every run, whatever the tool did.
        EXPECT_FALSE(std::filesystem::exists(writeRecordPath(folder.path()))) << "the record outlived the write";
        const auto outcome = judgeWrite(end);
        if (!tool.kind) {
            // gtest evaluates the streamed message only when the expectation fails, and only then
            // does outcome.failure hold a value.
            EXPECT_TRUE(outcome.succeeded()) << burnFailureTexts(*outcome.failure).headline.toStdString();
            return;
        }
        ASSERT_FALSE(outcome.succeeded());
        const auto& failure = *outcome.failure;
        EXPECT_EQ(failure.kind, *tool.kind);
        EXPECT_EQ(failure.percent, tool.percent);
        EXPECT_EQ(failure.status, tool.status);
        EXPECT_EQ(failure.gadget(), tool.gadget);
        const auto parts = burnFailureTexts(failure);
        EXPECT_EQ(parts.headline.toStdString(), tool.headline);
        EXPECT_EQ(parts.phase.toStdString(), tool.phase);
        // The failure must carry the tool's whole output unchanged.
        EXPECT_EQ(failure.details, end.result.output);
        // Every failure, whatever its kind, must have texts for the gadget state and the next
        // step.
        EXPECT_FALSE(parts.gadget.isEmpty());
        EXPECT_FALSE(parts.nextStep.isEmpty());
    }

    // Each row is named after its name field. The same "page not confirmed" exit leaves the gadget
    // unknown at 100% but incomplete at 40%. Tools that stop before any progress leave it
    // untouched. CyclesZeroToNinetyNine stalls at 99 even though it keeps printing, because lower
    // percentages repeated after a higher one are not new progress.
    INSTANTIATE_TEST_SUITE_P(DeviceWrite, DeviceWrite,
        ::testing::Values(HostileTool { "WritesEverything", reports(0, 100) + "print('Animation written')\n",
                              std::nullopt, std::nullopt, 0, GadgetState::unknown, "", "" },
            HostileTool { "ExitsZeroWithoutProgress", "print('Animation written')\n", WriteFailureKind::noProgress,
                std::nullopt, 0, GadgetState::unknown, "底层通信工具报告完成，却没有报告任何写入进度", "写入未确认" },
            HostileTool { "ExitsZeroShortOfFull", reports(0, 60), WriteFailureKind::shortOfFull, 60, 0,
                GadgetState::unknown, "底层通信工具报告完成，但进度只到 60%", "写入未确认" },
            HostileTool { "ExitsZeroAtNinetyNine", reports(0, 99), WriteFailureKind::shortOfFull, 99, 0,
                GadgetState::unknown, "底层通信工具报告完成，但进度只到 99%", "写入未确认" },
            HostileTool { "PageNotConfirmedAfterAHundred",
                reports(0, 100)
                    + "sys.stderr.write('error: page 3599 was not confirmed by the gadget\\n'); sys.exit(1)\n",
                WriteFailureKind::stoppedAnswering, 100, 1, GadgetState::unknown, "主板在 100% 时停止响应",
                "主板停止响应（100%）" },
            HostileTool { "CyclesZeroToNinetyNine", endlessly(reports(0, 99, "0.002")), WriteFailureKind::stalled, 99,
                SIGTERM, GadgetState::incomplete, "烧写停在 99%：1 秒没有新的进度，已停止", "烧写停滞（99%）" },
            HostileTool { "SeeSawsFiftyFiftyOne", endlessly(reports(50, 51, "0.02")), WriteFailureKind::stalled, 51,
                SIGTERM, GadgetState::incomplete, "烧写停在 51%：1 秒没有新的进度，已停止", "烧写停滞（51%）" },
            HostileTool { "RepeatsOnePercentage", reports(4, 4) + endlessly(reports(5, 5, "0.05")),
                WriteFailureKind::stalled, 5, SIGTERM, GadgetState::incomplete, "烧写停在 5%：1 秒没有新的进度，已停止",
                "烧写停滞（5%）" },
            HostileTool { "HangsWithoutAWord", "time.sleep(3600)\n", WriteFailureKind::stalled, std::nullopt, SIGTERM,
                GadgetState::untouched, "烧写没有开始：1 秒没有任何进度，已停止", "烧写停滞" },
            HostileTool { "OutlastsTheDeadline", reports(0, 19) + "time.sleep(3600)\n",
                WriteFailureKind::deadlinePassed, 19, SIGTERM, GadgetState::incomplete,
                "烧写超过 4 秒仍未结束，已停止（停在 19%）", "烧写超时", 60s },
            HostileTool { "KilledBySegmentationFault", reports(0, 10) + "os.kill(os.getpid(), signal.SIGSEGV)\n",
                WriteFailureKind::crashed, 10, SIGSEGV, GadgetState::incomplete, "底层通信工具崩溃了（SIGSEGV）",
                "通信工具崩溃" },
            HostileTool { "ExitsThreeWithoutOutput", "sys.exit(3)\n", WriteFailureKind::exitedWithoutReport,
                std::nullopt, 3, GadgetState::untouched, "底层通信工具异常退出（状态 3），没有给出任何说明",
                "通信工具异常退出" },
            HostileTool { "PageNotConfirmedAtForty",
                reports(0, 40)
                    + "sys.stderr.write('error: page 1440 was not confirmed by the gadget\\n'); sys.exit(1)\n",
                WriteFailureKind::stoppedAnswering, 40, 1, GadgetState::incomplete, "主板在 40% 时停止响应",
                "主板停止响应（40%）" },
            HostileTool { "RefusesBeforeWriting",
                "sys.stderr.write('error: the gadget is busy with another write\\n'); sys.exit(1)\n",
                WriteFailureKind::refused, std::nullopt, 1, GadgetState::untouched, "底层通信工具没有开始烧写",
                "烧写未开始" }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(DeviceWrite, ProgressIsHandedOnOnlyWhenItReachesANewHighest)
    {
        std::vector<double> seen;
        // The tool reports 0 to 30, dips back to 10 to 20, then reports 31 to 100. The dip must
        // never reach the callback, which sees only rising values with no repeats.
        const auto end = write(reports(0, 30) + reports(10, 20) + reports(31, 100), &seen);
        EXPECT_TRUE(judgeWrite(end).succeeded());
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a percentage came twice";
        EXPECT_EQ(seen.back(), 100);
        EXPECT_EQ(end.highestPercent, 100);
    }

    TEST_F(DeviceWrite, RepeatingOnePercentageKeepsTheToolsLinesAsDetails)
    {
        std::vector<double> seen;
        // 4% is reported once, then 5% every 0.05 s forever. Because 5 never rises, the run
        // stalls. At most 4 and 5 are handed on, and the output still ends with the tool's last
        // line.
        const auto end = write(reports(4, 4) + endlessly(reports(5, 5, "0.05")), &seen);
        EXPECT_EQ(end.result.end, ProcessEnd::stalled);
        // The highest of each piece of output, and never the same one twice.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 5);
        EXPECT_LE(seen.size(), 2u);
        EXPECT_TRUE(end.result.output.ends_with("Programming animation: 5%\n")) << end.result.output;
    }

    TEST(WriteDeadline, GrowsWithTheImageAndIsBoundedForAnAbsurdSize)
    {
        EXPECT_EQ(writeDeadline(0), writeStartAllowance);
        // 921600 bytes are 3600 pages, and 257 bytes are 2, so a page is 256 bytes and a partial
        // page counts as a whole one.
        EXPECT_EQ(writeDeadline(921'600), writeStartAllowance + 3600 * writePageAllowance);
        EXPECT_EQ(writeDeadline(257), writeStartAllowance + 2 * writePageAllowance);
        // A size of UINTMAX_MAX gets the same deadline as 16 MiB (16 << 20 bytes), so the deadline
        // is bounded.
        EXPECT_EQ(writeDeadline(UINTMAX_MAX), writeDeadline(16 << 20));
        // A read-back reads every page once more.
        EXPECT_EQ(writeDeadline(921'600, WriteCheck::readBack),
            writeStartAllowance + 3600 * (writePageAllowance + readBackPageAllowance));
        EXPECT_EQ(writeDeadline(UINTMAX_MAX, WriteCheck::readBack), writeDeadline(16 << 20, WriteCheck::readBack));
    }

    // The same tool failing once every page was acknowledged: with a read-back asked for,
    // that is the read-back failing; without one, the board stopped answering.
    TEST_F(DeviceWrite, FailureAfterAHundredPercentIsTheReadBackOnlyWhenOneRan)
    {
        const auto failsAt = [](int percent) {
            // The tool reports up to the given percentage, then writes a verification error naming
            // page 7 to stderr and exits with status 1.
            return reports(0, percent)
                + "sys.stderr.write('error: verification failed: page 7 does not hold what was written\\n'); sys.exit(1)\n";
        };
        struct Case {
            const char* name;
            int percent;
            WriteCheck check;
            WriteFailureKind kind;
            const char* headline;
            const char* phase;
        };
        for (const auto& c : { Case { "read back", 100, WriteCheck::readBack, WriteFailureKind::readBackFailed,
                                   "写后回读校验没有通过", "回读校验失败" },
                 Case { "fast", 100, WriteCheck::fast, WriteFailureKind::stoppedAnswering, "主板在 100% 时停止响应",
                     "主板停止响应（100%）" },
                 Case { "read back, short of full", 60, WriteCheck::readBack, WriteFailureKind::stoppedAnswering,
                     "主板在 60% 时停止响应", "主板停止响应（60%）" } }) {
            SCOPED_TRACE(c.name);
            const auto outcome = judgeWrite(write(failsAt(c.percent), nullptr, stallLimit, c.check));
            ASSERT_FALSE(outcome.succeeded());
            EXPECT_EQ(outcome.failure->kind, c.kind);
            // With the report at 100% the gadget state is unknown, whichever check was asked for.
            // Below 100% it is incomplete.
            EXPECT_EQ(outcome.failure->gadget(), c.percent == 100 ? GadgetState::unknown : GadgetState::incomplete);
            const auto texts = burnFailureTexts(*outcome.failure);
            EXPECT_EQ(texts.headline.toStdString(), c.headline);
            EXPECT_EQ(texts.phase.toStdString(), c.phase);
            // Whichever kind is chosen, the details keep the tool's stderr line.
            EXPECT_NE(outcome.failure->details.find("page 7"), std::string::npos);
        }
    }

    TEST(SignalName, NamesTheSignalOrGivesItsNumber)
    {
        EXPECT_EQ(signalName(SIGSEGV), "SIGSEGV");
        EXPECT_EQ(signalName(SIGKILL), "SIGKILL");
        // 250 has no signal name, so its decimal number is given instead.
        EXPECT_EQ(signalName(250), "250");
    }

} // namespace
} // namespace zt3
