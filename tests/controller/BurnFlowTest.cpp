#include "FlowsHarness.h"

#include "controller/ProgressValue.h"
#include "controller/TerminationSignals.h"
#include "core/OrientationCompensation.h"
#include "devicelink/DeviceInfo.h"
#include "ui/MainWindow.h"
#include "ui/VavedizPopUpButton.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include <unistd.h>

namespace zt3::testing {
namespace {

    using ::testing::HasSubstr;
    using ::testing::Not;
    using ::testing::StartsWith;

        std::string readAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // The image as the gadget must hold it: each pixel (x, y) of every frame taken from
    // (sx, sy) of the same frame, worked out here pixel by pixel.
    std::string compensated(const std::string& image, OrientationCompensation orientation)
    {
        std::string out = image;
        for (int frame = 0; frame < 36; ++frame)
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 160; ++x) {
                    int sx = x, sy = y;
                    if (orientation == OrientationCompensation::rotate180
                        || orientation == OrientationCompensation::mirrorHorizontal)
                        sx = 159 - x;
                    if (orientation == OrientationCompensation::rotate180
                        || orientation == OrientationCompensation::mirrorVertical)
                        sy = 79 - y;
                    const auto to = static_cast<std::size_t>(frame * 25600 + y * 320 + x * 2);
                    const auto from = static_cast<std::size_t>(frame * 25600 + sy * 320 + sx * 2);
                    out[to] = image[from];
                    out[to + 1] = image[from + 1];
                }
        return out;
    }

    QString confirmationFor(const QString& orientationLabel)
    {
        return QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n方向补偿：")
            + orientationLabel
            + QStringLiteral("\n\n极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–3599 "
                             "页并维护0xFFE00动画布局，不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？");
    }

    std::vector<QMessageBox*> visibleNotices(AppDelegate& delegate)
    {
        std::vector<QMessageBox*> notices;
        for (auto* box : delegate.controls().window->findChildren<QMessageBox*>())
            if (box->isVisible())
                notices.push_back(box);
        return notices;
    }

    QAbstractButton* onlyButton(QMessageBox* box)
    {
        const auto buttons = box->buttons();
        return buttons.size() == 1 ? buttons.front() : nullptr;
    }

    using BurnFlow = FlowTest;
    using SuccessNotice = FlowTest;

    std::string orientationName(const ::testing::TestParamInfo<OrientationCompensation>& info)
    {
        constexpr const char* names[] { "normal", "rotate180", "mirrorHorizontal", "mirrorVertical" };
        return names[number(info.param)];
    }

    class BurnEachOrientation : public FlowTest, public ::testing::WithParamInterface<OrientationCompensation> { };

    TEST_P(BurnEachOrientation, WritesTheCompensatedImageAndKeepsABackup)
    {
        const auto orientation = GetParam();
        prepare();
        auto& delegate = *controller;
                ASSERT_TRUE(delegate.state().device);
        ASSERT_TRUE(delegate.controls().burnButton->isEnabled());
        const auto image = readAll(*delegate.state().preparedURL);
        const auto generatedBefore = filesIn(workspace() / "generated");

        delegate.controls().orientationPopup->setCurrentIndex(number(orientation));
        delegate.burnGIF(delegate.controls().burnButton);
        ASSERT_EQ(alerts.size(), 1u);
        const auto& confirmation = alerts[0];
        EXPECT_EQ(confirmation.style, AlertStyle::warning);
        EXPECT_EQ(confirmation.message, QStringLiteral("确认烧写离线动画"));
        EXPECT_EQ(confirmation.informativeText, confirmationFor(QString::fromUtf8(label(orientation).data())));
        EXPECT_EQ(confirmation.buttons, QStringList({ QStringLiteral("继续"), QStringLiteral("取消") }));
        EXPECT_TRUE(delegate.state().busy);
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("准备烧写…"));
        EXPECT_EQ(progressValue(delegate.controls().progress), 0);
        EXPECT_FALSE(delegate.controls().burnButton->isEnabled());
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_EQ(progressValue(delegate.controls().progress), 100);
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("完成"));
        EXPECT_TRUE(delegate.controls().burnButton->isEnabled());
        EXPECT_TRUE(logLines().contains(QStringLiteral("逐页确认写入完成；极速模式已跳过写后回读。")));

        const auto expected = compensated(image, orientation);
        EXPECT_TRUE(flashAnimation() == expected) << "the flash does not hold the compensated image";

        const auto generated = filesIn(workspace() / "generated");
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
        const auto backups = filesIn(workspace() / "backups");
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_TRUE(std::regex_match(backups[0].string(),
            std::regex(R"(animation-layout-0123456789AB-\d{4}-\d\d-\d\dT\d{6}Z\.bin)")))
            << backups[0];

        const auto report = DeviceInfo::decode(deviceReport());
        EXPECT_EQ(report.animation_frames, 36);
        EXPECT_EQ(report.animation_interval_ms, 100);

        const auto notices = visibleNotices(*controller);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0]->icon(), QMessageBox::Information);
        EXPECT_EQ(notices[0]->windowModality(), Qt::WindowModal);
        EXPECT_EQ(notices[0]->text(), QStringLiteral("完成"));
        EXPECT_EQ(notices[0]->informativeText(),
            QStringLiteral("每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
                           "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。\n\n此窗口将在 5 秒后自动关闭。"));
        ASSERT_NE(onlyButton(notices[0]), nullptr);
        EXPECT_EQ(onlyButton(notices[0])->text(), QStringLiteral("确定"));
    }

    INSTANTIATE_TEST_SUITE_P(BurnFlow, BurnEachOrientation,
        ::testing::ValuesIn(allOrientations), orientationName);

    // The last report in a text, read independently of the delegate.
    std::optional<int> lastReportedPercent(const std::string& output)
    {
        static const std::regex report(R"(Programming animation:\s+(\d+)%)");
        std::optional<int> last;
        for (auto match = std::sregex_iterator(output.begin(), output.end(), report); match != std::sregex_iterator();
             ++match)
            last = std::stoi((*match)[1]);
        return last;
    }

    TEST_F(BurnFlow, AGadgetThatFailsAtFortyPercentReportsTheWholeOutputAndKeepsTheBar)
    {
        prepare({ QStringLiteral("--fail-at-percent"), QStringLiteral("40") });
        auto& delegate = *controller;
        delegate.burnGIF(nullptr);
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 2u);
        const auto& failure = alerts[1];
        EXPECT_EQ(failure.style, AlertStyle::critical);
        EXPECT_EQ(failure.message, QStringLiteral("操作失败"));
        const auto text = failure.informativeText.toStdString();
        // What happened and what to do come first, in the user's words; the tool's lines after.
        EXPECT_THAT(text, StartsWith("主板在 40% 时停止响应。\n\n主板上的动画现在不完整，重新烧写成功之前会显示乱码。"
                                     "请检查 USB 数据线，重新连接设备并检测后，再次烧写。\n\nLayout record backed up to "));
        EXPECT_THAT(text, HasSubstr("Programming animation: 0%\nProgramming animation: 1%\n"));
        EXPECT_THAT(text, ::testing::EndsWith("pages were written\n"));
        // The tool's last report is 40 %, which the bar keeps as 5 + 40 × 95 / 100.
        EXPECT_EQ(lastReportedPercent(text), 40);
        EXPECT_DOUBLE_EQ(progressValue(delegate.controls().progress), 43);
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("失败"));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_TRUE(delegate.controls().burnButton->isEnabled());

        // The log line is the alert's excerpt: the tool's error line first, then the last
        // reports, not all 41 of them.
        const auto logged = readAll(folder / "stderr.txt");
        EXPECT_THAT(logged,
            HasSubstr("[ZT-3] 错误：主板在 40% 时停止响应。\nerror: page 1440 was not confirmed by the gadget; 1440 of "
                      "3600 pages were written\n…（另有 36 行未显示）\nProgramming animation: 32%\n"));
        EXPECT_THAT(logged, Not(HasSubstr("Programming animation: 31%")));
    }

    TEST_F(BurnFlow, AUidWithSlashesStillNamesABackupInsideTheBackupsFolder)
    {
        prepare({ QStringLiteral("--uid"), QStringLiteral("../../x/y/zzzz") });
        auto& delegate = *controller;
        delegate.burnGIF(nullptr);
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        const auto backups = filesIn(workspace() / "backups");
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_TRUE(std::regex_match(backups[0].string(),
            std::regex(R"(animation-layout-\.\._\.\._x_y_zz-\d{4}-\d\d-\d\dT\d{6}Z\.bin)")))
            << backups[0];
    }

    TEST_F(BurnFlow, UnpluggingDuringABurnFailsWithTheToolsWords)
    {
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("3") });
        auto& delegate = *controller;
        delegate.burnGIF(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progressValue(delegate.controls().progress) > 5; }, 60000));
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("正在极速写入动画"));
        unplug();
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_TRUE(std::regex_search(alerts[1].informativeText.toStdString(),
            std::regex("^主板在 \\d+% 时停止响应。\n\n主板上的动画现在不完整")))
            << alerts[1].informativeText.toStdString();
        const double kept = progressValue(delegate.controls().progress);
        EXPECT_GT(kept, 5);
        EXPECT_LT(kept, 100);
        // The presence watch notices the missing port at its next tick.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate.state().device; }, 5000));
        EXPECT_EQ(delegate.controls().statusLabel->text(), QStringLiteral("● 设备未连接"));
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("设备已断开"));
        EXPECT_EQ(progressValue(delegate.controls().progress), kept);
    }

    TEST_F(BurnFlow, CancelInTheConfirmationWritesNothing)
    {
        prepare();
        auto& delegate = *controller;
                const auto flash = flashAnimation();
        const auto generated = filesIn(workspace() / "generated");
        const auto phase = delegate.controls().phaseLabel->text();
        const double bar = progressValue(delegate.controls().progress);
        answer = [](const Alert&) { return 1; };

        delegate.controls().orientationPopup->setCurrentIndex(1);
        delegate.burnGIF(nullptr);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_FALSE(delegate.state().busy);
        QTest::qWait(300);
        EXPECT_EQ(filesIn(workspace() / "generated"), generated);
        EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
        EXPECT_TRUE(flashAnimation() == flash);
        EXPECT_EQ(delegate.controls().phaseLabel->text(), phase);
        EXPECT_EQ(progressValue(delegate.controls().progress), bar);
        EXPECT_TRUE(visibleNotices(*controller).empty());
    }

    TEST_F(BurnFlow, WithoutAnInterpreterNothingStarts)
    {
        prepare();
        auto& delegate = *controller;
                delegate.pythonCandidateList = { (folder / "no-python-here").string() };
        delegate.burnGIF(nullptr);
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_EQ(alerts[1].message, QStringLiteral("操作失败"));
        EXPECT_EQ(alerts[1].informativeText, QStringLiteral("找不到 python3；底层通信工具无法启动。"));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("失败"));
        EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
    }

    // What happens to the gadget while the confirmation is open.
    enum class Change { unplugged, otherScreenPlugged, swappedBetweenTwoLooks };
    class GadgetChangedDuringTheConfirmation : public FlowTest, public ::testing::WithParamInterface<Change> { };

    TEST_P(GadgetChangedDuringTheConfirmation, WritesNothingAndSaysSo)
    {
        prepare();
        auto& delegate = *controller;
        const auto flash = flashAnimation();
        const auto generated = filesIn(workspace() / "generated");
        const std::string other = "FFEEDDCCBBAA99887766";
        answer = [&](const Alert& alert) {
            if (alert.message != QStringLiteral("确认烧写离线动画"))
                return 0;
            unplug();
            switch (GetParam()) {
            case Change::unplugged:
                EXPECT_TRUE(waitFor([&] { return !delegate.state().device; }));
                break;
            case Change::otherScreenPlugged:
                EXPECT_TRUE(waitFor([&] { return !delegate.state().device; }));
                plug({ QStringLiteral("--uid"), QString::fromStdString(other), QStringLiteral("--controller"),
                    QStringLiteral("ILI9163C") });
                EXPECT_TRUE(waitFor([&] { return delegate.state().device && delegate.state().device->uid == other; }, 20000));
                break;
            case Change::swappedBetweenTwoLooks:
                // Faster than the presence watch: the controller still holds the first gadget.
                plug({ QStringLiteral("--uid"), QString::fromStdString(other) });
                EXPECT_EQ(delegate.state().device->uid, uid);
                break;
            }
            return 0; // "继续"
        };

        delegate.controls().orientationPopup->setCurrentIndex(1);
        delegate.burnGIF(delegate.controls().burnButton);
        ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }, 20000));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(alerts[1].style, AlertStyle::warning);
        EXPECT_EQ(alerts[1].message, QStringLiteral("设备已更换"));
        EXPECT_THAT(alerts[1].informativeText.toStdString(), HasSubstr("本次没有写入任何内容"));
        EXPECT_TRUE(logLines().contains(QStringLiteral("设备在确认后已更换或断开，未写入任何内容。")));

        EXPECT_TRUE(flashAnimation() == flash) << "the flash was written";
        EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
        EXPECT_EQ(filesIn(workspace() / "generated"), generated);

        switch (GetParam()) {
        case Change::unplugged:
            EXPECT_FALSE(delegate.state().device);
            EXPECT_EQ(delegate.controls().statusLabel->text(), QStringLiteral("● 设备未连接"));
            EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("设备已断开"));
            EXPECT_FALSE(delegate.controls().burnButton->isEnabled());
            break;
        case Change::otherScreenPlugged:
            EXPECT_EQ(delegate.controls().statusLabel->text(), QStringLiteral("● 设备已连接，但不是ZT-3屏幕配置"));
            EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("设备已更换，未写入"));
            EXPECT_FALSE(delegate.controls().burnButton->isEnabled());
            break;
        case Change::swappedBetweenTwoLooks:
            ASSERT_TRUE(delegate.state().device);
            EXPECT_EQ(delegate.state().device->uid, other);
            EXPECT_EQ(delegate.controls().statusLabel->text(), QStringLiteral("● 设备已连接，可烧写"));
            EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("设备已更换，未写入"));
            // The new gadget is known now; burning it takes a confirmation of its own.
            EXPECT_TRUE(delegate.controls().burnButton->isEnabled());
            break;
        }
    }

    std::string changeName(const ::testing::TestParamInfo<Change>& info)
    {
        constexpr const char* names[] { "unplugged", "otherScreenPlugged", "swappedBetweenTwoLooks" };
        return names[static_cast<int>(info.param)];
    }

    INSTANTIATE_TEST_SUITE_P(BurnFlow, GadgetChangedDuringTheConfirmation,
        ::testing::Values(Change::unplugged, Change::otherScreenPlugged, Change::swappedBetweenTwoLooks), changeName);

    // A closed terminal, `kill` and Ctrl+C while the flash is written: refused and logged,
    // and the burn ends as it would have.
    TEST_F(BurnFlow, HangUpTerminateAndInterruptDuringABurnAreRefusedAndTheBurnGoesOn)
    {
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("2") });
        auto& delegate = *controller;
        const TerminationSignals handler([&](int signal) { delegate.terminationSignalReceived(signal); });
        const auto image = readAll(*delegate.state().preparedURL);
        delegate.burnGIF(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progressValue(delegate.controls().progress) > 5; }, 60000));

        const std::vector<std::pair<int, QString>> sent { { SIGHUP, QStringLiteral("SIGHUP") },
            { SIGTERM, QStringLiteral("SIGTERM") }, { SIGINT, QStringLiteral("SIGINT") } };
        for (const auto& [signal, name] : sent) {
            ASSERT_EQ(::kill(::getpid(), signal), 0);
            const auto refusal = QStringLiteral("收到 %1，但正在操作 Flash；不退出，当前操作继续。").arg(name);
            EXPECT_TRUE(waitFor([&] { return logLines().contains(refusal); })) << name.toStdString();
        }
        EXPECT_TRUE(delegate.state().busy);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(alerts.size(), 1u); // the confirmation only
        EXPECT_EQ(delegate.controls().phaseLabel->text(), QStringLiteral("完成"));
        EXPECT_TRUE(flashAnimation() == image);
        for (const auto& line : logLines())
            EXPECT_FALSE(line.endsWith(QStringLiteral("，退出。"))) << line.toStdString();
    }

    // Each refusal as the user meets it: nothing found yet, a gadget of another screen, a
    // supported gadget without material. The order of the reasons is the rules' own test.
    TEST_F(BurnFlow, GuardsRefuseWithTheirReasonAndChangeNothing)
    {
        auto& delegate = *controller;
        delegate.buildWindow();
        const auto refusal = [&](const QString& reason) {
            SCOPED_TRACE(reason.toStdString());
            alerts.clear();
            const auto phase = delegate.controls().phaseLabel->text();
            delegate.burnGIF(nullptr);
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].style, AlertStyle::warning);
            EXPECT_EQ(alerts[0].message, QStringLiteral("还不能烧写"));
            EXPECT_EQ(alerts[0].informativeText, reason);
            EXPECT_EQ(alerts[0].buttons.size(), 1);
            EXPECT_FALSE(delegate.state().busy);
            EXPECT_EQ(delegate.controls().phaseLabel->text(), phase);
            EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
        };
        refusal(QStringLiteral("请先检测设备。"));

        findGadget({ "--width", "240", "--height", "135", "--controller", "ILI9341" });
        prepareMaterial();
        refusal(QStringLiteral("当前设备是 ILI9341 240×135，ZT-3需要0.96寸160×80 ST7735配置。"));
    }

    TEST_F(BurnFlow, SupportedGadgetWithoutMaterialIsRefused)
    {
        controller->buildWindow();
        findGadget();
        controller->burnGIF(nullptr);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("还不能烧写"));
        EXPECT_EQ(alerts[0].informativeText, QStringLiteral("请先选择并转换素材。"));
        EXPECT_FALSE(controller->state().busy);
    }

    // Closing the window and Ctrl+Q are both refused with the busy alert while a conversion
    // or a burn runs.
    enum class Task { converting, burning };
    class RefusedWhileBusy : public FlowTest, public ::testing::WithParamInterface<Task> { };

    TEST_P(RefusedWhileBusy, CloseAndQuitShowTheBusyAlert)
    {
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("2") });
        auto& delegate = *controller;
                if (GetParam() == Task::converting) {
            nextPick = folder / "quarters.gif";
            delegate.chooseGIF(nullptr);
        } else {
            delegate.burnGIF(nullptr);
        }
        ASSERT_TRUE(delegate.state().busy);
        alerts.clear();

        EXPECT_FALSE(delegate.controls().window->close());
        QTest::keyClick(delegate.controls().window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(delegate.applicationShouldTerminate());
        ASSERT_EQ(alerts.size(), 3u);
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert.style, AlertStyle::warning);
            EXPECT_EQ(alert.message, QStringLiteral("正在操作 Flash"));
            EXPECT_EQ(alert.informativeText,
                QStringLiteral("当前操作尚未结束。为避免留下不完整动画，请等待完成后再关闭。"));
        }
        EXPECT_TRUE(delegate.controls().window->isVisible());
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(alerts.size(), 3u);
    }

    INSTANTIATE_TEST_SUITE_P(BurnFlow, RefusedWhileBusy, ::testing::Values(Task::converting, Task::burning),
        [](const auto& info) { return std::string(info.param == Task::converting ? "converting" : "burning"); });

    TEST_F(SuccessNotice, ClosesItselfAfterFiveSeconds)
    {
        auto& delegate = *controller;
        delegate.buildWindow();
        delegate.controls().window->show();
        delegate.showAutoClosingSuccess(QStringLiteral("完成"), QStringLiteral("好了"));
        auto notices = visibleNotices(*controller);
        ASSERT_EQ(notices.size(), 1u);
        QPointer<QMessageBox> notice = notices[0];
        EXPECT_EQ(notice->informativeText(), QStringLiteral("好了\n\n此窗口将在 5 秒后自动关闭。"));
        QTest::qWait(4500);
        EXPECT_TRUE(notice && notice->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notice || !notice->isVisible(); }, 1500));
        EXPECT_TRUE(delegate.controls().window->isVisible());
    }

    TEST_F(SuccessNotice, ClosesAtOnceOnOKAndItsTimerThenLeavesALaterNoticeAlone)
    {
        auto& delegate = *controller;
        delegate.buildWindow();
        delegate.controls().window->show();
        delegate.showAutoClosingSuccess(QStringLiteral("完成"), QStringLiteral("第一次"));
        QPointer<QMessageBox> first = visibleNotices(*controller).at(0);
        QTest::mouseClick(onlyButton(first), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !first || !first->isVisible(); }, 200));

        QTest::qWait(2500);
        delegate.showAutoClosingSuccess(QStringLiteral("完成"), QStringLiteral("第二次"));
        QPointer<QMessageBox> second = visibleNotices(*controller).at(0);
        EXPECT_EQ(second->informativeText(), QStringLiteral("第二次\n\n此窗口将在 5 秒后自动关闭。"));
        // The first notice's timer fires about now; the second notice must stay.
        QTest::qWait(3000);
        EXPECT_TRUE(second && second->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !second || !second->isVisible(); }, 2500));
    }

} // namespace
} // namespace zt3::testing
