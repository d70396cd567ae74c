// The workbench against a device tool that misbehaves: it never answers, floods its output,
// writes bytes that are not UTF-8, reports absurd percentages, stops in the middle of a
// write, leaves a helper holding its output, or reports hostile texts. The window must stay
// responsive throughout, and every run must end.

#include "FlowsHarness.h"
#include "WindowControls.h"

#include "controller/TerminationSignals.h"
#include "devicelink/Discovery.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <unistd.h>

namespace zt3::testing {
namespace {

    using ::testing::EndsWith;
    using ::testing::HasSubstr;
    using ::testing::StartsWith;
    using namespace std::chrono_literals;


    // Measures how late the event loop runs a 20 ms timer: the longest gap beyond the
    // interval is the longest time the window could not respond.
    class RoundTripProbe {
    public:
        // The first gap is measured from clock start, since `last` begins at 0.
        RoundTripProbe()
        {
            clock.start();
            timer.setInterval(20);
            QObject::connect(&timer, &QTimer::timeout, [this] {
                const auto now = clock.elapsed();
                // Lateness beyond the interval. If the previous tick came at 40 ms and this one at
                // 95 ms, the delay is 95 − 40 − 20 = 35 ms.
                worst = std::max(worst, now - last - timer.interval());
                last = now;
                // Lets a test read state on every tick, as the steady-bar test does with the
                // progress value.
                if (sample)
                    sample();
            });
            timer.start();
        }
        // Prints the worst delay even when the test passes, so slow runs can be seen in the log.
        ~RoundTripProbe() { std::cout << "[ round trip ] worst event-loop delay: " << worst << " ms\n"; }

        // Not a speed limit: a freeze (the faults it guards against lasted minutes) shows far
        // beyond this bound even on a loaded machine.
        void expectResponsive() const { EXPECT_LT(worst, 5000) << "the window froze for " << worst << " ms"; }

        // Time since construction, in milliseconds.
        QElapsedTimer clock;
        QTimer timer;
        qint64 last = 0;
        qint64 worst = 0;
        // Optional callback run on each tick after the delay is recorded.
        std::function<void()> sample;
    };

    class DeviceLinkFault : public FlowTest {
    protected:
        // Scans through the window's button signal rather than scanDevice, so the interactive path
        // with alerts and logging runs; it allows up to 60 s.
        void scanInteractively()
        {
            emit controller->window()->scanClicked();
            ASSERT_TRUE(waitFor([this] { return !controller->state().deviceScanInProgress; }, 60000));
        }
    };

    TEST_F(DeviceLinkFault, ScanOfAToolThatNeverAnswersGivesUpAsUnresponsive)
    {
        // With a fault that never reports and a 1 s report limit, the scan must end through the
        // timeout. restart() is needed so the new workbench takes the changed timeouts.
        plug({ QStringLiteral("--fault"), QStringLiteral("no-report") });
        setup.deviceToolTimeouts.report = 1s;
        restart();
        controller->buildWindow();
        RoundTripProbe probe;
        scanInteractively();
        probe.expectResponsive();
        EXPECT_FALSE(controller->state().device);
        EXPECT_EQ(controller->window()->deviceStatus(), QStringLiteral("● 设备未连接"));
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("未检测到设备"));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("未检测到设备"));
        EXPECT_EQ(alerts[0].informativeText, QStringLiteral("设备无响应"));
        EXPECT_TRUE(logLines().contains(QStringLiteral("设备检测失败：设备无响应")));
    }

    TEST_F(DeviceLinkFault, TwentyMegabytesOfFailureOutputKeepTheWindowResponsiveAndShowTheEnd)
    {
        // The tool floods 20 MB of output with invalid UTF-8. Unplugging after plugging makes the
        // scan fail, so that output becomes the alert's reason.
        plug({ QStringLiteral("--noise-mb"), QStringLiteral("20"), QStringLiteral("--fault"),
            QStringLiteral("invalid-utf8") });
        unplug();
        controller->buildWindow();
        RoundTripProbe probe;
        scanInteractively();
        probe.expectResponsive();
        ASSERT_EQ(alerts.size(), 1u);
        const auto reason = alerts[0].informativeText.toStdString();
        // The reason is cut to at most 64 KiB, yet its end, the actual error, must survive the
        // cut.
        EXPECT_LE(reason.size(), 64u * 1024);
        // The odd bytes became U+FFFD; the text around them is kept. (The text is too long to print.)
        EXPECT_TRUE(reason.ends_with("\uFFFD error: no ZT-3 found: the simulated gadget in " + (folder / "sim").string()
            + " is not plugged in"))
            << reason.substr(reason.size() - std::min<std::size_t>(reason.size(), 300));
        // Text from the middle of the flood is kept too, with each odd byte replaced by U+FFFD.
        EXPECT_NE(reason.find("warning: odd byte \uFFFD\uFFFD in the log\n"), std::string::npos);
        EXPECT_NE(reason.find("debug: ...."), std::string::npos);
    }

    TEST_F(DeviceLinkFault, HelperHoldingTheReportsOutputDoesNotHoldTheScan)
    {
        // The helper holds the output for 20 s; the scan must not wait for it.
        plug({ QStringLiteral("--fault"), QStringLiteral("helper-holds-output") });
        controller->buildWindow();
        emit controller->window()->scanClicked();
        // The 12 s limit is well under the helper's 20 s hold, so passing shows the scan did not
        // wait for the helper to close the output.
        ASSERT_TRUE(waitFor([this] { return !controller->state().deviceScanInProgress; }, 12000));
        EXPECT_TRUE(controller->state().device);
        EXPECT_TRUE(alerts.empty());
    }

    struct HostileReport {
        const char* name;
        QStringList options;
        // Whether the workbench should accept the report and treat the gadget as found.
        bool accepted;
    };

    // GoogleTest prints a parameter with this overload, so failures name the case instead of
    // dumping its bytes.
    void PrintTo(const HostileReport& value, std::ostream* out) { *out << value.name; }

    class HostileReports : public DeviceLinkFault, public ::testing::WithParamInterface<HostileReport> { };

    TEST_P(HostileReports, AreRefusedOrShownCutAndClean)
    {
        plug(GetParam().options);
        controller->buildWindow();
        RoundTripProbe probe;
        scanInteractively();
        probe.expectResponsive();
        const auto detail = controller->window()->deviceDetail();
        // A refused report leaves no device, one alert and the detail text the window shows when
        // nothing is connected.
        if (!GetParam().accepted) {
            EXPECT_FALSE(controller->state().device);
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].message, QStringLiteral("未检测到设备"));
            EXPECT_EQ(detail, QStringLiteral("请连接 ZT-3。"));
            return;
        }
        ASSERT_TRUE(controller->state().device);
        // An accepted report must be shown shortened (under 300 characters) and stripped of
        // control characters, bidi embeddings and overrides (U+202A to U+202E) and isolates
        // (U+2066 to U+2069).
        EXPECT_LT(detail.size(), 300);
        for (const QChar c : detail) {
            EXPECT_FALSE(c.category() == QChar::Other_Control) << detail.toStdString();
            EXPECT_FALSE(c.unicode() >= 0x202A && c.unicode() <= 0x202E) << detail.toStdString();
            EXPECT_FALSE(c.unicode() >= 0x2066 && c.unicode() <= 0x2069) << detail.toStdString();
        }
        // Log lines must be shortened as well, so a huge field cannot flood the log.
        for (const auto& line : logLines())
            EXPECT_LT(line.size(), 300);
    }

    // An empty port must be refused. A firmware text repeated 200000 times, and texts carrying
    // bidi, escape, newline and bell characters, must be accepted in shortened, cleaned form.
    INSTANTIATE_TEST_SUITE_P(DeviceLinkFault, HostileReports,
        ::testing::Values(
            HostileReport { "EmptyPort", { QStringLiteral("--report-port"), QString() }, false },
            HostileReport { "MegabyteFirmware",
                { QStringLiteral("--firmware"), QStringLiteral("1.4.2\u202e"), QStringLiteral("--firmware-repeat"),
                    QStringLiteral("200000") },
                true },
            HostileReport { "BidiOverrideAndControlsInTheTexts",
                { QStringLiteral("--uid"), QStringLiteral("\u202eZT3\u2066A0C1\u001bE55D2"), QStringLiteral("--controller"),
                    QStringLiteral("ST7735S\n\u202d\u0007") },
                true }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(DeviceLinkFault, DeviceToolMissingFromTheInstalledPlacesSaysWhereItLooked)
    {
        controller->buildWindow();
        const auto nowhere = folder / "nowhere";
        // The current folder holds a vexa.py; it must not be run.
        std::ofstream(folder / "vexa.py") << "print('{}')\n";
        std::filesystem::current_path(folder);
        // The lookup seam now sees only a folder that does not exist, so the device tool cannot be
        // found.
        resourceFolder = [nowhere] { return deviceToolFolder({ nowhere }); };
        emit controller->window()->scanClicked();
        // The failure is decided before any process starts, so the scan has already ended when the
        // signal returns.
        EXPECT_FALSE(controller->state().deviceScanInProgress);
        EXPECT_FALSE(controller->state().device);
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("设备检测失败"));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].style, AlertStyle::critical);
        // The alert lists the folders that were searched, here only `nowhere`.
        EXPECT_EQ(alerts[0].informativeText,
            QString::fromStdString("找不到底层通信工具 vexa.py。已查找：\n" + nowhere.string()));
        controller->scanDevice(ScanKind::silent); // silent: no alert, no log
        EXPECT_EQ(alerts.size(), 1u);
    }

    // A termination signal while the write hangs is refused: the stall rule, not the
    // signal, ends the write.
    TEST_F(DeviceLinkFault, WriteThatStopsReportingIsStoppedAndSaysSo)
    {
        // A 2 s stall limit makes the write end soon after the tool stops reporting at 30%.
        // restart() applies it before prepare runs.
        setup.deviceToolTimeouts.writeStall = 2s;
        restart();
        prepare({ QStringLiteral("--stall-at-percent"), QStringLiteral("30") });
        auto& delegate = *controller;
        // Routes SIGTERM to the workbench for as long as this object lives, as the installed
        // program would.
        const TerminationSignals handler([&](int signal) { delegate.terminationSignalReceived(signal); });
        const auto before = flashAnimation();
        const auto image = readAll(*delegate.state().preparedPath);
        RoundTripProbe probe;
        delegate.burn();
        // The bar passes 5 only once the write reports progress, so the signal lands mid-write.
        ASSERT_TRUE(waitFor([&] { return delegate.window()->progress() > 5; }, 60000));
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        // The log must record that the signal was refused while the flash was being written.
        EXPECT_TRUE(waitFor(
            [&] { return logLines().contains(QStringLiteral("收到 SIGTERM，但正在操作 Flash；不退出，当前操作继续。")); }));
        ASSERT_TRUE(waitUntilIdle());
        probe.expectResponsive();

        // The failure is the second alert recorded.
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_EQ(alerts[1].message, QStringLiteral("烧写停在 30%：2 秒没有新的进度，已停止"));
        EXPECT_THAT(alerts[1].informativeText.toStdString(), StartsWith("主板上的动画现在不完整"));
        EXPECT_THAT(alerts[1].details.toStdString(), EndsWith("Programming animation: 30%\n"));
        // The bar stays where the write stopped, as the phase says: 5 + 30 × 95 / 100.
        EXPECT_DOUBLE_EQ(delegate.window()->progress(), 33.5);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("烧写停滞（30%）"));
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));

        // The pages before the stall hold the image, the rest what was there, and no layout
        // record was written.
        const auto after = flashAnimation();
        // 3600 pages × 30 / 100 = 1080 pages, × 256 bytes = 276480 bytes written before the stall.
        const std::size_t stalledAt = 3600 * 30 / 100 * 256;
        EXPECT_TRUE(after.compare(0, stalledAt, image, 0, stalledAt) == 0);
        // Everything past that point must match the flash as it was before the burn.
        EXPECT_TRUE(after.compare(stalledAt, std::string::npos, before, stalledAt, std::string::npos) == 0);
        EXPECT_THAT(deviceReport(), ::testing::Not(HasSubstr("animation_frames")));
    }

    TEST_F(DeviceLinkFault, HelperHoldingTheWritesOutputDoesNotHoldTheBurn)
    {
        // Each helper holds the tool's output for 20 s; the burn must end long before.
        prepare({ QStringLiteral("--fault"), QStringLiteral("helper-holds-output") });
        auto& delegate = *controller;
        const auto image = readAll(*delegate.state().preparedPath);
        delegate.burn();
        // 15 s is below the helper's 20 s hold, so the burn cannot have waited on it.
        ASSERT_TRUE(waitUntilIdle(15000));
        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_EQ(delegate.window()->progress(), 100);
        EXPECT_TRUE(flashAnimation() == image) << "the flash does not hold the image";
    }

    TEST_F(DeviceLinkFault, FloodedOddOutputAndAnAbsurdPercentStillBurnWithASteadyBar)
    {
        prepare({ QStringLiteral("--noise-mb"), QStringLiteral("20"), QStringLiteral("--fault"),
            QStringLiteral("invalid-utf8"), QStringLiteral("--fault"), QStringLiteral("huge-percent") });
        auto& delegate = *controller;
        const auto image = readAll(*delegate.state().preparedPath);
        RoundTripProbe probe;
        std::vector<double> bar;
        // Samples the bar every 20 ms while the burn runs; a huge reported percent must never move
        // it back.
        probe.sample = [&] {
            if (delegate.state().busy)
                bar.push_back(delegate.window()->progress());
        };
        delegate.burn();
        ASSERT_TRUE(waitUntilIdle());
        probe.expectResponsive();

        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_EQ(delegate.window()->progress(), 100);
        // The bar must only rise or stay level across every sample.
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << "the bar went back";
        EXPECT_TRUE(flashAnimation() == image) << "the flash does not hold the image";
    }

    // A device tool that answers reports as the stand-in does but misbehaves on the write.
    struct LyingWriter {
        const char* name;
        const char* write; // Python, run for animation-write
        const char* headline;
        const char* gadgetAndNextStep;
        const char* details; // how the tool's lines begin
        const char* phase;
        // For example, 10% gives 5 + 10 × 95 / 100 = 14.5.
        double bar; // where the write stopped: 5 + percent × 95 / 100, or 0 before any
    };

    void PrintTo(const LyingWriter& value, std::ostream* out) { *out << value.name; }

    class LyingWriters : public DeviceLinkFault, public ::testing::WithParamInterface<LyingWriter> { };

    TEST_P(LyingWriters, EndAsAFailureThatSaysWhatHappenedAndWhatToDo)
    {
        prepare();
        auto& delegate = *controller;
        // Report commands go to the real tool, so the scans still work; the write runs only the
        // case's Python.
        useStandInTool(std::string("if 'info-json' in sys.argv: run_real()\n") + GetParam().write);
        const auto before = flashAnimation();
        delegate.burn();
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_EQ(alerts[1].message.toStdString(), GetParam().headline);
        EXPECT_EQ(alerts[1].informativeText.toStdString(), GetParam().gadgetAndNextStep);
        EXPECT_THAT(alerts[1].details.toStdString(), StartsWith(GetParam().details));
        EXPECT_EQ(delegate.window()->phase().toStdString(), GetParam().phase);
        EXPECT_DOUBLE_EQ(delegate.window()->progress(), GetParam().bar);
        // The gadget answered the scan after the write: the burn is offered again.
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));
        // None of the cases writes the flash, so it must be unchanged.
        EXPECT_TRUE(flashAnimation() == before);
        // After a failed write the workspace must hold no running-write.json record.
        EXPECT_FALSE(std::filesystem::exists(workspace() / "running-write.json"));
    }

    // A zero exit with no progress lines, a crash after reporting 10%, and an exit code of 3 with
    // no output each produce their own headline, advice, phase and bar position.
    INSTANTIATE_TEST_SUITE_P(DeviceLinkFault, LyingWriters,
        ::testing::Values(
            LyingWriter { "ExitsZeroWithoutWriting", "print('Animation written: 3600 pages')\n",
                "底层通信工具报告完成，却没有报告任何写入进度",
                "无法确定主板上现在的动画是否完整。请重新连接设备并检测，然后再次烧写。",
                "Animation written: 3600 pages\n", "写入未确认", 0 },
            LyingWriter { "CrashesAtTenPercent",
                "print('Programming animation: 10%', flush=True)\nos.kill(os.getpid(), signal.SIGSEGV)\n",
                "底层通信工具崩溃了（SIGSEGV）",
                "主板上的动画现在不完整，重新烧写成功之前会显示乱码。请再次烧写；仍然失败时，请重新连接设备后再试。",
                "Programming animation: 10%\n", "通信工具崩溃", 14.5 },
            LyingWriter { "ExitsThreeWithoutAWord", "sys.exit(3)\n", "底层通信工具异常退出（状态 3），没有给出任何说明",
                "主板上的动画没有被改动。请再次烧写；仍然失败时，请重新连接设备后再试。", "", "通信工具异常退出",
                0 }),
        [](const auto& info) { return std::string(info.param.name); });

    // The scan after a write that went well: what the report says then decides the notice.
    struct AfterTheWrite {
        const char* name;
        const char* report; // Python, run for info-json once the write has run
        // Whether the scan after the write must find the gadget again.
        bool foundAgain;
        const char* headline; // empty: the burn succeeds
    };

    void PrintTo(const AfterTheWrite& value, std::ostream* out) { *out << value.name; }

    class ScanAfterTheWrite : public DeviceLinkFault, public ::testing::WithParamInterface<AfterTheWrite> { };

    TEST_P(ScanAfterTheWrite, DecidesWhatTheBurnSays)
    {
        // The notice is read after the flash: it must not close itself meanwhile.
        setup.timings.successNoticeLifetime = std::chrono::hours(1);
        restart();
        prepare();
        auto& delegate = *controller;
        // Commands other than report calls reach the last lines, which create the `written` file
        // before running the real tool. Report calls made once that file exists run the case's
        // code first, so only the scan after the write sees the altered report.
        useStandInTool(std::string("written = os.path.join(here, 'written')\n"
                                   "if 'info-json' in sys.argv and os.path.exists(written):\n    ")
            + GetParam().report
            + "\nif 'info-json' in sys.argv: run_real()\n"
              "open(written, 'w').close()\n"
              "run_real()\n");
        const auto image = readAll(*delegate.state().preparedPath);
        delegate.burn();
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_TRUE(flashAnimation() == image) << "the flash does not hold the image";
        EXPECT_EQ(delegate.state().device.has_value(), GetParam().foundAgain);
        EXPECT_EQ(delegate.window()->deviceStatus(),
            GetParam().foundAgain ? QStringLiteral("● 设备已连接，可烧写") : QStringLiteral("● 设备未连接"));
        EXPECT_EQ(delegate.window()->isControlEnabled(Control::burn), GetParam().foundAgain);
        const std::string headline = GetParam().headline;
        // An empty headline means success: one alert, one notice whose wording depends on whether
        // the gadget was found again, the final phase, and a full bar.
        if (headline.empty()) {
            EXPECT_EQ(alerts.size(), 1u) << alerts.back().message.toStdString();
            const auto notices = visibleNotices(delegate);
            ASSERT_EQ(notices.size(), 1u);
            const auto notice = notices[0]->informativeText();
            EXPECT_EQ(notice.contains(QStringLiteral("并已重新连接设备")), GetParam().foundAgain) << notice.toStdString();
            EXPECT_EQ(notice.contains(QStringLiteral("写入后没有重新找到设备")), !GetParam().foundAgain)
                << notice.toStdString();
            EXPECT_EQ(delegate.window()->phase(), QStringLiteral("完成"));
            EXPECT_EQ(delegate.window()->progress(), 100);
            return;
        }
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_EQ(alerts[1].message.toStdString(), headline);
        EXPECT_EQ(alerts[1].informativeText,
            QStringLiteral("无法确定主板上现在的动画是否完整。请重新连接设备并检测，然后再次烧写。"));
        EXPECT_FALSE(alerts[1].details.isEmpty());
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("烧写后校验失败"));
        // Every page was written; the check after the write failed.
        EXPECT_EQ(delegate.window()->progress(), 100);
        // When the check after the write fails, no success notice is shown.
        EXPECT_TRUE(visibleNotices(delegate).empty());
    }

    // Losing the gadget after the write still counts as success. A report of 12 frames when 36
    // were written, or an exit 0 with no output, fails the check.
    INSTANTIATE_TEST_SUITE_P(DeviceLinkFault, ScanAfterTheWrite,
        ::testing::Values(AfterTheWrite { "FindsTheWrittenAnimation", "run_real()", true, "" },
            AfterTheWrite { "FindsNoGadget", "print('error: no ZT-3 found', file=sys.stderr); sys.exit(1)", false, "" },
            AfterTheWrite { "FindsAnotherAnimation",
                "report = json.loads(subprocess.run([sys.executable, '-B', real] + sys.argv[1:], "
                "capture_output=True, text=True).stdout); report['animation_frames'] = 12; "
                "print(json.dumps(report)); sys.exit(0)",
                true, "烧写后主板保存的动画与写入的不一致：主板保存了 12 帧，写入的是 36 帧" },
            AfterTheWrite { "GetsAnEmptyReport", "sys.exit(0)", false, "烧写后读不懂主板的报告" }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3::testing
