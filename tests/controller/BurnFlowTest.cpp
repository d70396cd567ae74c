/*
 * Drives the whole burn through the controller and a simulated gadget, then checks the flash, the
 * files in the workspace, the alerts, the log and the window. Each test prepares a device and a
 * picture through the flow harness, calls burn or clicks the window's controls, and waits until
 * the delegate is idle before checking. The orientation tests rebuild the expected flash image
 * pixel by pixel here rather than asking the code under test for it. The notice tests control time
 * with their own precise timers, so what they check depends on the order in which those timers
 * fire.
 */
#include "FlowsHarness.h"
#include "WindowControls.h"
#include "support/AccessibleEventSpy.h"

#include "controller/TerminationSignals.h"
#include "core/OrientationCompensation.h"
#include "devicelink/DeviceInfo.h"
#include "ui/MainWindow.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <fstream>
#include <regex>

#include <unistd.h>

namespace zt3 {
// A test's name and its failure messages show an orientation by name, not as raw bytes.
static void PrintTo(OrientationCompensation orientation, std::ostream* out)
{
    // The order of these names must match the values number() gives for each orientation, because
    // that value is used directly as the index.
    constexpr const char* names[] { "normal", "rotate180", "mirrorHorizontal", "mirrorVertical" };
    *out << names[number(orientation)];
}
} // namespace zt3

namespace zt3::testing {
namespace {

    using ::testing::HasSubstr;
    using ::testing::Not;
    using ::testing::StartsWith;


    // The image as the gadget must hold it: each pixel (x, y) of every frame taken from
    // (sx, sy) of the same frame, worked out here pixel by pixel.
    std::string compensated(const std::string& image, OrientationCompensation orientation)
    {
        // Starting from a copy keeps any bytes after the 36 frames as they were; the input must
        // hold at least 36 × 25600 bytes, or the indexing below runs past its end.
        std::string out = image;
        // Frames are 160 × 80 pixels with two bytes per pixel, so 36 frames take 921600 bytes.
        for (int frame = 0; frame < 36; ++frame)
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 160; ++x) {
                    // Normal keeps the source at (x, y). Rotate180 flips both axes, so (0, 0)
                    // takes its pixel from (159, 79). MirrorHorizontal flips only x and
                    // mirrorVertical flips only y.
                    int sx = x, sy = y;
                    if (orientation == OrientationCompensation::rotate180
                        || orientation == OrientationCompensation::mirrorHorizontal)
                        sx = 159 - x;
                    if (orientation == OrientationCompensation::rotate180
                        || orientation == OrientationCompensation::mirrorVertical)
                        sy = 79 - y;
                    // Byte offset is frame × 25600 plus row × 320 plus pixel × 2; frame 1, y 2, x
                    // 3 gives 25600 + 640 + 6 = 26246.
                    const auto to = static_cast<std::size_t>(frame * 25600 + y * 320 + x * 2);
                    const auto from = static_cast<std::size_t>(frame * 25600 + sy * 320 + sx * 2);
                    // Reading from the untouched input rather than from out means a pixel swapped
                    // earlier in the loop is never read back already overwritten.
                    out[to] = image[from];
                    out[to + 1] = image[from + 1];
                }
        return out;
    }

    // The confirmation names the picture (by its file name) and the orientation that
    // will be written.
    QString confirmationFor(const QString& pictureName, const QString& orientationLabel)
    {
        // The expected text must match the delegate's exactly, including the two marker characters
        // around the file name and the orientation label taken from orientationLabel.
        return QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n素材：")
            + QChar(0x2068) + pictureName + QChar(0x2069) + QStringLiteral("\n方向补偿：") + orientationLabel
            + QStringLiteral("\n\n极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–3599 "
                             "页并维护0xFFE00动画布局，不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？");
    }

    // Returns nullptr unless the box has exactly one button, so a notice with extra buttons fails
    // the ASSERT_NE checks instead of one button being picked silently.
    QAbstractButton* onlyButton(QMessageBox* box)
    {
        const auto buttons = box->buttons();
        return buttons.size() == 1 ? buttons.front() : nullptr;
    }

    using BurnFlow = FlowTest;
    using SuccessNotice = FlowTest;

    // Runs the burn once for each orientation, on a fresh flow fixture each time.
    class BurnEachOrientation : public FlowTest, public ::testing::WithParamInterface<OrientationCompensation> { };

    TEST_P(BurnEachOrientation, WritesTheCompensatedImageAndKeepsABackup)
    {
        const auto orientation = GetParam();
        // The notice is read after the flash: it must not close itself meanwhile.
        setup.timings.successNoticeLifetime = std::chrono::hours(1);
        // The changed timing only matters because restart() comes after it, so setup must be
        // edited before the restart.
        restart();
        prepare();
        auto& delegate = *controller;
        ASSERT_TRUE(delegate.state().device);
        ASSERT_TRUE(delegate.window()->isControlEnabled(Control::burn));
        // The prepared image and the list of generated files are taken before the burn, so the
        // expected flash and the file difference can be worked out afterwards.
        const auto image = readAll(*delegate.state().preparedPath);
        const auto generatedBefore = filesIn(workspace() / "generated");

        delegate.window()->choose(Control::orientation, number(orientation));
        // The confirmation is recorded synchronously inside the click, so the window can be
        // checked while the question is still open.
        emit delegate.window()->burnClicked();
        ASSERT_EQ(alerts.size(), 1u);
        const auto& confirmation = alerts[0];
        EXPECT_EQ(confirmation.style, AlertStyle::warning);
        EXPECT_EQ(confirmation.message, QStringLiteral("确认烧写离线动画"));
        EXPECT_EQ(confirmation.informativeText,
            confirmationFor(QStringLiteral("quarters.gif"), orientationLabel(orientation)));
        EXPECT_EQ(confirmation.buttons, QStringList({ QStringLiteral("继续"), QStringLiteral("取消") }));
        // Index 1 is the second button, so pressing Return cancels rather than writes.
        EXPECT_EQ(confirmation.defaultButton, 1) << "Return answers 取消";
        // While the confirmation is open, the delegate already counts as busy with progress at 0
        // and the burn button disabled, so a second click cannot start another burn.
        EXPECT_TRUE(delegate.state().busy);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("准备烧写…"));
        EXPECT_EQ(delegate.window()->progress(), 0);
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::burn));
        ASSERT_TRUE(waitUntilIdle());

        // A second alert would mean the burn failed, so its text is printed to explain the
        // failure.
        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_EQ(delegate.window()->progress(), 100);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("完成"));
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));
        EXPECT_TRUE(logLines().contains(QStringLiteral("逐页确认写入完成；极速模式已跳过写后回读。")));

        const auto expected = compensated(image, orientation);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images of nearly a
        // megabyte.
        EXPECT_TRUE(flashAnimation() == expected) << "the flash does not hold the compensated image";

        const auto generated = filesIn(workspace() / "generated");
        // Only a non-normal orientation writes its compensated image into generated, as exactly
        // one new burn file whose name carries the orientation's number and a UTC timestamp.
        if (orientation == OrientationCompensation::normal) {
            EXPECT_EQ(generated, generatedBefore);
        } else {
            ASSERT_EQ(generated.size(), generatedBefore.size() + 1);
            std::vector<std::filesystem::path> burns;
            for (const auto& file : generated)
                if (file.string().starts_with("burn-"))
                    burns.push_back(file);
            ASSERT_EQ(burns.size(), 1u);
            EXPECT_TRUE(std::regex_match(burns[0].string(),
                std::regex("burn-" + std::to_string(number(orientation)) + R"(-\d{4}-\d\d-\d\dT\d{6}Z\.bin)")));
            EXPECT_TRUE(readAll(workspace() / "generated" / burns[0]) == expected);
        }
        // Every burn backs up the layout record once; the name carries the gadget's UID and a
        // timestamp.
        const auto backups = filesIn(workspace() / "backups");
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_TRUE(std::regex_match(backups[0].string(),
            std::regex(R"(animation-layout-0123456789AB-\d{4}-\d\d-\d\dT\d{6}Z\.bin)")))
            << backups[0];

        // The gadget's report, decoded after the burn, confirms the new animation's frame count
        // and interval.
        const auto report = DeviceInfo::decode(deviceReport());
        EXPECT_EQ(report.animation_frames, 36);
        EXPECT_EQ(report.animation_interval_ms, 100);

        const auto notices = visibleNotices(*controller);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0]->icon(), QMessageBox::Information);
        EXPECT_EQ(notices[0]->windowTitle(), QStringLiteral("ZT-3小工具 v2.5.6"));
        EXPECT_EQ(notices[0]->windowModality(), Qt::WindowModal);
        EXPECT_EQ(notices[0]->text(), QStringLiteral("完成"));
        EXPECT_EQ(notices[0]->informativeText(),
            QStringLiteral("每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
                           "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。\n\n此窗口将在 5 秒后自动关闭。"));
        ASSERT_NE(onlyButton(notices[0]), nullptr);
        EXPECT_EQ(onlyButton(notices[0])->text(), QStringLiteral("确定"));
    }

    // PrintToStringParamName goes through the PrintTo above, so the test names read like rotate180
    // rather than raw bytes.
    INSTANTIATE_TEST_SUITE_P(BurnFlow, BurnEachOrientation,
        ::testing::ValuesIn(allOrientations), ::testing::PrintToStringParamName());

    // The last report in a text, read independently of the delegate.
    std::optional<int> lastReportedPercent(const std::string& output)
    {
        // The static regex is built once and reused; the function returns nullopt when the text
        // has no report at all.
        static const std::regex report(R"(Programming animation:\s+(\d+)%)");
        std::optional<int> last;
        for (auto match = std::sregex_iterator(output.begin(), output.end(), report); match != std::sregex_iterator();
             ++match)
            last = std::stoi((*match)[1]);
        return last;
    }

    TEST_F(BurnFlow, AGadgetThatFailsAtFortyPercentSaysSoWithTheToolsLinesOnlyAsDetails)
    {
        // The simulated tool is told to stop confirming pages once it reaches 40 percent.
        prepare({ QStringLiteral("--fail-at-percent"), QStringLiteral("40") });
        auto& delegate = *controller;
        std::vector<double> bar;
        // Every value the bar takes is recorded, so the maximum proves it never went beyond the
        // point where writing stopped.
        QObject::connect(controlOf<QProgressBar>(delegate.window(), Control::progress), &QProgressBar::valueChanged, [&] {
            bar.push_back(delegate.window()->progress());
        });
        delegate.burn();
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 2u);
        const auto& failure = alerts[1];
        EXPECT_EQ(failure.style, AlertStyle::critical);
        // What happened, then the gadget's state and what to do, in the user's words.
        EXPECT_EQ(failure.message, QStringLiteral("主板在 40% 时停止响应"));
        EXPECT_EQ(failure.informativeText,
            QStringLiteral("主板上的动画现在不完整，重新烧写成功之前会显示乱码。请检查 USB 数据线，重新连接设备并检测后，再次烧写。"));
        // The tool's own lines only behind the details button.
        const auto details = failure.details.toStdString();
        EXPECT_THAT(details, StartsWith("Layout record backed up to "));
        EXPECT_THAT(details, HasSubstr("Programming animation: 0%\nProgramming animation: 1%\n"));
        EXPECT_THAT(details, ::testing::EndsWith("pages were written\n"));
        EXPECT_EQ(lastReportedPercent(details), 40);
        // The bar went up to 5 + 40 × 95 / 100 and stays there, where the write stopped, beside
        // the failure's short form on the phase line; the burn can be tried again.
        ASSERT_FALSE(bar.empty());
        // Writing fills the range after the first 5 percent, so 40 percent of the write shows as 5
        // + 40 × 95 / 100 = 43.
        EXPECT_DOUBLE_EQ(*std::max_element(bar.begin(), bar.end()), 43);
        EXPECT_DOUBLE_EQ(delegate.window()->progress(), 43);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("主板停止响应（40%）"));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));

        // The log says what happened, then the excerpt of the tool's lines in one line of
        // its own, each of them after a visible mark: its error line first, then the last
        // reports, not all 41 of them.
        const auto logged = readAll(folder / "stderr.txt");
        EXPECT_THAT(logged,
            HasSubstr("[ZT-3] 烧写失败：主板在 40% 时停止响应。主板上的动画现在不完整，重新烧写成功之前会显示乱码。\n"));
        // Page 1440 of 3600 is the 40 percent the headline reports.
        EXPECT_THAT(logged,
            HasSubstr("⏎error: page 1440 was not confirmed by the gadget; 1440 of 3600 pages were written⏎…（另有 "));
        // An early report is absent from the log because the excerpt keeps only the error line and
        // the last reports.
        EXPECT_THAT(logged, Not(HasSubstr("Programming animation: 31%")));
    }

    TEST_F(BurnFlow, AUidWithSlashesStillNamesABackupInsideTheBackupsFolder)
    {
        // The UID is 14 characters and contains slashes and dots that would otherwise climb out of
        // the backups folder.
        prepare({ QStringLiteral("--uid"), QStringLiteral("../../x/y/zzzz") });
        auto& delegate = *controller;
        delegate.burn();
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        const auto backups = filesIn(workspace() / "backups");
        ASSERT_EQ(backups.size(), 1u);
        // Each slash becomes an underscore and the UID is cut to 12 characters, so the name
        // becomes .._.._x_y_zz and stays inside backups.
        EXPECT_TRUE(std::regex_match(backups[0].string(),
            std::regex(R"(animation-layout-\.\._\.\._x_y_zz-\d{4}-\d\d-\d\dT\d{6}Z\.bin)")))
            << backups[0];
    }

    TEST_F(BurnFlow, UnpluggingDuringABurnFailsWithTheToolsWords)
    {
        // A short delay per page keeps the write running long enough for the unplug to land in the
        // middle of it.
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("3") });
        auto& delegate = *controller;
        delegate.burn();
        // Progress above 5 means the page writes themselves have started, not just the
        // preparation.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.window()->progress() > 5; }, 60000));
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("正在极速写入动画"));
        unplug();
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        const auto headline = alerts[1].message.toStdString();
        std::smatch percent;
        ASSERT_TRUE(std::regex_match(headline, percent, std::regex("主板在 (\\d+)% 时停止响应"))) << headline;
        EXPECT_THAT(alerts[1].informativeText.toStdString(), StartsWith("主板上的动画现在不完整"));
        // The scan after the write found no gadget: shown at once, while the phase line keeps
        // where the write stopped.
        EXPECT_FALSE(delegate.state().device);
        EXPECT_EQ(delegate.window()->deviceStatus(), QStringLiteral("● 设备未连接"));
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("主板停止响应（%1%）").arg(percent[1].str().c_str()));
        // The bar keeps the same 5 + percent × 95 / 100 mapping as the headline's percentage.
        EXPECT_DOUBLE_EQ(delegate.window()->progress(), 5 + std::stoi(percent[1].str()) * 95.0 / 100);
        // With no device found after the write, burning stays disabled until the gadget is found
        // again.
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::burn));
    }

    TEST_F(BurnFlow, CancelInTheConfirmationWritesNothing)
    {
        prepare();
        auto& delegate = *controller;
        const auto flash = flashAnimation();
        const auto generated = filesIn(workspace() / "generated");
        const auto phase = delegate.window()->phase();
        const double bar = delegate.window()->progress();
        // Answering with index 1 picks the cancel button of the confirmation.
        answer = [](const Alert&) { return 1; };

        // A non-normal orientation is chosen so that going ahead would have left a burn file in
        // generated; its absence shows nothing was written.
        delegate.window()->choose(Control::orientation, 1);
        delegate.burn();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_FALSE(delegate.state().busy);
        // Whatever the answer left queued has run.
        QCoreApplication::processEvents();
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(filesIn(workspace() / "generated"), generated);
        // Not even the backups folder is created, so the backup step never began.
        EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
        EXPECT_TRUE(flashAnimation() == flash);
        EXPECT_EQ(delegate.window()->phase(), phase);
        EXPECT_EQ(delegate.window()->progress(), bar);
        EXPECT_TRUE(visibleNotices(*controller).empty());
    }

    // A timer of the test's own, started after a notice, that fires once the notice's time is
    // up: timers shorter than two seconds are precise and fire in the order they are due, so
    // that a notice that closes itself has closed by then, and one that stays is seen to stay.
    class Moment {
    public:
        // Then defaults to doing nothing, for callers that only need to wait until the time has
        // passed.
        explicit Moment(std::chrono::milliseconds after, std::function<void()> then = [] { })
        {
            timer_.setSingleShot(true);
            timer_.setTimerType(Qt::PreciseTimer);
            // The callback captures this, which holds because the timer is a member and dies with
            // the Moment. Then runs before come_ is set, so a waiter sees its effects.
            QObject::connect(&timer_, &QTimer::timeout, [this, then = std::move(then)] {
                then();
                come_ = true;
            });
            timer_.start(after);
        }
        // Processes events while waiting, which is what lets the timer fire at all; it gives up
        // after 20 seconds.
        bool waitUntilCome() { return QTest::qWaitFor([this] { return come_; }, 20000); }

    private:
        QTimer timer_;
        bool come_ = false;
    };

    TEST_F(SuccessNotice, ClosesItselfOnceItsTimeIsUp)
    {
        // The notice's text always says five seconds, so the default lifetime must stay at five
        // seconds.
        EXPECT_EQ(WorkbenchSetup {}.timings.successNoticeLifetime, std::chrono::seconds(5)) << "the time its text tells";
        setup.timings.successNoticeLifetime = std::chrono::milliseconds(400);
        restart();
        auto& delegate = *controller;
        delegate.buildWindow();
        delegate.window()->show();
        QPointer<QMessageBox> notice;
        bool shownHalfWay = false;
        // Notice is only assigned after the show, but the timer can fire only once the event loop
        // runs, so it is set in time.
        Moment halfWay(std::chrono::milliseconds(200), [&] { shownHalfWay = notice && notice->isVisible(); });
        delegate.showAutoClosingSuccess(QStringLiteral("完成"), QStringLiteral("好了"));
        auto notices = visibleNotices(*controller);
        ASSERT_EQ(notices.size(), 1u);
        notice = notices[0];
        // The sentence about closing after five seconds stays the same even though this test
        // shortens the real lifetime.
        EXPECT_EQ(notice->informativeText(), QStringLiteral("好了\n\n此窗口将在 5 秒后自动关闭。"));
        ASSERT_TRUE(halfWay.waitUntilCome());
        EXPECT_TRUE(shownHalfWay) << "closed before its time";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notice || !notice->isVisible(); }, 20000));
        EXPECT_TRUE(delegate.window()->isVisible());
    }

    TEST_F(SuccessNotice, ClosesAtOnceOnOKAndItsTimerThenLeavesALaterNoticeAlone)
    {
        setup.timings.successNoticeLifetime = std::chrono::milliseconds(300);
        restart();
        auto& delegate = *controller;
        delegate.buildWindow();
        delegate.window()->show();
        delegate.showAutoClosingSuccess(QStringLiteral("完成"), QStringLiteral("第一次"));
        QPointer<QMessageBox> first = visibleNotices(*controller).at(0);
        QPointer<QMessageBox> second;
        bool secondShown = false;
        bool secondStayed = false;
        // Started right after the first notice with the same lifetime, so it fires just after that
        // notice's own timer would.
        Moment firstsTimeUp(setup.timings.successNoticeLifetime, [&] {
            secondShown = !second.isNull();
            secondStayed = second && second->isVisible();
        });
        QTest::mouseClick(onlyButton(first), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !first || !first->isVisible(); }, 10000));

        // The second notice's time is up after the first one's.
        showSelfClosingNotice(
            delegate.window(), QStringLiteral("完成"), QStringLiteral("第二次"), std::chrono::milliseconds(600));
        second = visibleNotices(*controller).at(0);
        EXPECT_EQ(second->informativeText(), QStringLiteral("第二次\n\n此窗口将在 5 秒后自动关闭。"));
        ASSERT_TRUE(firstsTimeUp.waitUntilCome());
        ASSERT_TRUE(secondShown) << "the first notice's time was up before the second was shown";
        EXPECT_TRUE(secondStayed) << "the first notice's timer closed the second";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !second || !second->isVisible(); }, 20000));
    }

    TEST_F(SuccessNotice, StaysUntilDismissedWhileAScreenReaderListens)
    {
        // With an accessibility listener active, the notice must not close on its own.
        AccessibleEventSpy screenReader;
        ASSERT_TRUE(AccessibleEventSpy::active());
        setup.timings.successNoticeLifetime = std::chrono::milliseconds(100);
        restart();
        auto& delegate = *controller;
        delegate.buildWindow();
        delegate.window()->show();
        delegate.showAutoClosingSuccess(QStringLiteral("完成"), QStringLiteral("好了"));
        Moment timeUp(setup.timings.successNoticeLifetime);
        QPointer<QMessageBox> notice = visibleNotices(*controller).at(0);
        // The text also drops the sentence about closing after five seconds, since the notice will
        // not close.
        EXPECT_EQ(notice->informativeText(), QStringLiteral("好了"));
        ASSERT_TRUE(timeUp.waitUntilCome());
        ASSERT_TRUE(notice && notice->isVisible());
        QTest::mouseClick(onlyButton(notice), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notice || !notice->isVisible(); }, 10000));
    }

} // namespace
} // namespace zt3::testing
