// The gadget asked again after a successful write: its report must describe a stored
// animation, and the one that was written.

#include "devicelink/AfterBurnCheck.h"
#include "devicelink/DeviceTool.h"
#include "texts/Texts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

namespace zt3 {
namespace {

    // A report of the supported gadget with `animation` (JSON members) added.
    std::string reportWith(const std::string& animation)
    {
        // The device fields are fixed here and only the animation keys vary. An empty argument
        // closes the object right after the driver hash, which is how ShowsNoAnimation gets a
        // report with no animation key at all.
        return R"({"port": "/dev/ttyACM0", "firmware": "1.4.2", "width": 160, "height": 80, "controller": "ST7735S",)"
               R"( "uid": "ZT3A0C1E55D2F7B9046", "driver_sha256": "ab")"
            + (animation.empty() ? "" : ", " + animation) + "}";
    }

    struct Case {
        const char* name;
        ProcessResult report;
        // Whether checkAfterBurn should still hand back a decoded device; this is false both when
        // the report run failed and when its output could not be decoded.
        bool found; // the gadget was found again
        // When this is empty, the outcome must succeed and headline is not looked at.
        std::optional<WriteFailureKind> kind; // nothing: the check passes
        const char* headline;
    };

    void PrintTo(const Case& value, std::ostream* out) { *out << value.name; }

    ProcessResult exited(int status, std::string output)
    {
        ProcessResult result;
        result.status = status;
        result.output = std::move(output);
        return result;
    }

    // A report run ended by the time limit, seen as killed by SIGKILL. The table expects this,
    // like a nonzero exit, to pass the check without a device rather than fail it.
    ProcessResult timedOut()
    {
        ProcessResult result;
        result.status = SIGKILL;
        result.signaled = true;
        result.end = ProcessEnd::timedOut;
        return result;
    }

    class AfterBurn : public ::testing::TestWithParam<Case> { };

    TEST_P(AfterBurn, ChecksTheStoredAnimationAgainstWhatWasWritten)
    {
        const auto& c = GetParam();
        // Every case is compared with the same written animation: the supported screen profile
        // with a 100 ms interval. A report that has size and frames but no interval key still
        // passes against it.
        const auto check = checkAfterBurn(c.report, writtenAnimation(ScreenProfile::st7735_096, 100));
        EXPECT_EQ(check.device.has_value(), c.found);
        if (!c.kind) {
            // The streamed text is evaluated only when the expectation fails, so failure is
            // dereferenced only in the case where the outcome holds one.
            EXPECT_TRUE(check.outcome.succeeded()) << burnFailureTexts(*check.outcome.failure).headline.toStdString();
            return;
        }
        ASSERT_FALSE(check.outcome.succeeded());
        const auto& failure = *check.outcome.failure;
        EXPECT_EQ(failure.kind, *c.kind);
        // Whatever the kind, a failed after-burn check leaves the gadget's state unknown, since
        // nothing proves what the board now holds.
        EXPECT_EQ(failure.gadget(), GadgetState::unknown);
        const auto parts = burnFailureTexts(failure);
        EXPECT_EQ(parts.headline.toStdString(), c.headline);
        // Every failure kind in this table shares one phase text, and only the headline tells them
        // apart.
        EXPECT_EQ(parts.phase.toStdString(), "烧写后校验失败");
        EXPECT_FALSE(failure.details.empty()) << "nothing to show under the details";
    }

    // Partial animation keys, such as frames alone or size alone, count as no stored animation
    // rather than a mismatch. A mismatch needs width, height and frames all present, and its
    // headline names the differing property with the stored value first and the written one
    // second. A swapped 80×160 size is a mismatch, and output that is empty or not JSON is
    // unreadable.
    INSTANTIATE_TEST_SUITE_P(AfterBurnCheck, AfterBurn,
        ::testing::Values(
            Case { "Matches",
                exited(0,
                    reportWith(R"("animation_width": 160, "animation_height": 80, "animation_frames": 36,)"
                               R"( "animation_interval_ms": 100)")),
                true, std::nullopt, "" },
            // An erased gadget's report: a tool that said 100 % and wrote nothing.
            Case { "ShowsNoAnimation", exited(0, reportWith("")), true, WriteFailureKind::noStoredAnimation,
                "烧写后主板报告没有保存任何动画，这次写入不可信" },
            Case { "ShowsFramesOnly", exited(0, reportWith(R"("animation_frames": 36)")), true,
                WriteFailureKind::noStoredAnimation, "烧写后主板报告没有保存任何动画，这次写入不可信" },
            Case { "ShowsSizeOnly", exited(0, reportWith(R"("animation_width": 160, "animation_height": 80)")), true,
                WriteFailureKind::noStoredAnimation, "烧写后主板报告没有保存任何动画，这次写入不可信" },
            Case { "ShowsAnimationWithoutInterval",
                exited(0, reportWith(R"("animation_width": 160, "animation_height": 80, "animation_frames": 36)")),
                true, std::nullopt, "" },
            Case { "GadgetNotFoundAgain", exited(1, "error: no ZT-3 found"), false, std::nullopt, "" },
            Case { "ReportTimedOut", timedOut(), false, std::nullopt, "" },
            Case { "OtherFrameCount",
                exited(0, reportWith(R"("animation_width": 160, "animation_height": 80, "animation_frames": 12)")), true,
                WriteFailureKind::animationMismatch,
                "烧写后主板保存的动画与写入的不一致：主板保存了 12 帧，写入的是 36 帧" },
            Case { "OtherSize",
                exited(0, reportWith(R"("animation_width": 80, "animation_height": 160, "animation_frames": 36)")),
                true, WriteFailureKind::animationMismatch,
                "烧写后主板保存的动画与写入的不一致：主板保存的尺寸是 80×160，写入的是 160×80" },
            Case { "OtherInterval",
                exited(0,
                    reportWith(R"("animation_width": 160, "animation_height": 80, "animation_frames": 36,)"
                               R"( "animation_interval_ms": 40)")),
                true, WriteFailureKind::animationMismatch,
                "烧写后主板保存的动画与写入的不一致：主板保存的帧间隔是 40ms，写入的是 100ms" },
            Case { "EmptyReport", exited(0, ""), false, WriteFailureKind::reportUnreadable, "烧写后读不懂主板的报告" },
            Case { "NotJson", exited(0, "Programming animation: 100%\n"), false, WriteFailureKind::reportUnreadable,
                "烧写后读不懂主板的报告" }),
        [](const auto& info) { return std::string(info.param.name); });

    // Intervals are compared even when none was written. A stored 100 against an unspecified write
    // is a mismatch, and its text shows the written side as unspecified.
    TEST(AfterBurnCheck, IntervalStoredWhereNoneWasWrittenIsAMismatch)
    {
        const auto report = DeviceInfo::decode(reportWith(R"("animation_frames": 36, "animation_interval_ms": 100)"));
        const auto mismatch = animationMismatch(report, writtenAnimation(ScreenProfile::st7735_096, std::nullopt));
        ASSERT_TRUE(mismatch);
        EXPECT_EQ(animationMismatchText(*mismatch).toStdString(), "主板保存的帧间隔是 100ms，写入的是 未指定");
        // The same report against a 100 ms write gives no mismatch, so animationMismatch alone
        // does not require the size keys that checkAfterBurn looks for.
        EXPECT_FALSE(animationMismatch(report, writtenAnimation(ScreenProfile::st7735_096, 100)));
    }

    // A device tool whose report after the write is empty: the check says so instead of
    // passing on the JSON decoder's English.
    TEST(AfterBurnCheck, EmptyReportOfAStandInToolIsAFailureInTheUsersWords)
    {
        // The script exits with status 0 and prints nothing, so the report run succeeds with empty
        // output, which is the case that must not pass as a good report.
        testing::TemporaryFolder folder;
        std::ofstream(folder / "vexa.py") << "import sys\nsys.exit(0)\n";
        // The first argument is the interpreter and the second the script it runs.
        const auto report = runDeviceReport("/usr/bin/python3", (folder / "vexa.py").string());
        const auto check = checkAfterBurn(report, writtenAnimation(ScreenProfile::st7735_096, 100));
        ASSERT_FALSE(check.outcome.succeeded());
        const auto parts = burnFailureTexts(*check.outcome.failure);
        EXPECT_EQ(parts.headline.toStdString(), "烧写后读不懂主板的报告");
        // The texts tell the user that the board's animation may be incomplete, and to reconnect,
        // detect and burn again.
        EXPECT_EQ(parts.gadget.toStdString(), "无法确定主板上现在的动画是否完整。");
        EXPECT_EQ(parts.nextStep.toStdString(), "请重新连接设备并检测，然后再次烧写。");
        // The decoder's own text is kept, but only as a detail.
        const auto& details = check.outcome.failure->details;
        // The test only looks for "json" in the details, relying on the decoder's message carrying
        // that prefix, not on its exact wording.
        EXPECT_NE(details.find("json"), std::string::npos) << details;
    }

    // Two independent choices are tested over both write checks. The reconnection phrase appears
    // only when found is true, with its own phrase for not found. The read-back phrase appears
    // only for readBack, and the no-read-back phrase only for fast.
    TEST(AfterBurnCheck, SuccessSaysReconnectedOnlyWhenTheGadgetWasFoundAgainAndReadBackOnlyWhenItRan)
    {
        const auto reconnected = QStringLiteral("并已重新连接设备");
        const auto readBack = QStringLiteral("已回读校验");
        const auto noReadBack = QStringLiteral("未执行写后回读校验");
        for (const auto check : { WriteCheck::fast, WriteCheck::readBack }) {
            SCOPED_TRACE(check == WriteCheck::fast ? "fast" : "readBack");
            EXPECT_TRUE(burnSuccessMessage(true, check).contains(reconnected));
            EXPECT_FALSE(burnSuccessMessage(false, check).contains(reconnected));
            EXPECT_TRUE(burnSuccessMessage(false, check).contains(QStringLiteral("没有重新找到设备")));
            for (const bool found : { true, false }) {
                const auto message = burnSuccessMessage(found, check);
                // Both found values are tried so that the read-back wording is shown not to depend
                // on whether the gadget came back.
                EXPECT_EQ(message.contains(readBack), check == WriteCheck::readBack) << message.toStdString();
                EXPECT_EQ(message.contains(noReadBack), check == WriteCheck::fast) << message.toStdString();
            }
        }
    }

} // namespace
} // namespace zt3
