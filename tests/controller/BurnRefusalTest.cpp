/*
 * Drives the controller through burns that must be refused or must write nothing, and checks the
 * alerts, phase text, busy flag, flash contents and workspace they leave behind. Each case builds
 * on the FlowTest harness. prepare() leaves a gadget and converted material ready, the answer
 * callback plays the user at each alert, and alerts records every alert shown. Parameterized
 * suites vary what happens to the gadget while the confirmation is open, and whether a conversion
 * or a burn runs when the window is closed. The signal case installs TerminationSignals so that
 * real signals reach the controller during a write.
 */
#include "FlowsHarness.h"
#include "WindowControls.h"

#include "controller/TerminationSignals.h"
#include "ui/MainWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace zt3::testing {
namespace {

    // Burns that must not start, or not write: no interpreter, a gadget that changed while
    // the confirmation was open, guards, and quitting while busy.
    using BurnFlow = FlowTest;
    using ::testing::HasSubstr;

    TEST_F(BurnFlow, WithoutAnInterpreterNothingStarts)
    {
        prepare();
        auto& delegate = *controller;
        // Points the interpreter search at a path that does not exist, so the tool cannot start
        // once the confirmation is answered. That is why alerts[0] is the confirmation and
        // alerts[1] the failure.
        pythonCandidates = { (folder / "no-python-here").string() };
        delegate.burn();
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_EQ(alerts[1].message, QStringLiteral("操作失败"));
        EXPECT_EQ(alerts[1].informativeText, QStringLiteral("找不到 python3；底层通信工具无法启动。"));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("失败"));
        // No backups folder shows that the failed start left the workspace untouched.
        EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
    }

    // What happens to the gadget while the confirmation is open.
    enum class Change { unplugged, otherScreenPlugged, swappedBetweenTwoLooks };
    // Lets gtest print a Change by name; the array is indexed by the enum value, so its order must
    // follow the enum's.
    void PrintTo(Change change, std::ostream* out)
    {
        constexpr const char* names[] { "unplugged", "otherScreenPlugged", "swappedBetweenTwoLooks" };
        *out << names[static_cast<int>(change)];
    }
    // Runs once per Change; each case alters the gadget from inside the confirmation's answer,
    // between the user's look and the write.
    class GadgetChangedDuringTheConfirmation : public FlowTest, public ::testing::WithParamInterface<Change> { };

    TEST_P(GadgetChangedDuringTheConfirmation, WritesNothingAndSaysSo)
    {
        prepare();
        auto& delegate = *controller;
        const auto flash = flashAnimation();
        const auto generated = filesIn(workspace() / "generated");
        // A second uid, different from the harness's, for the gadget plugged in its place.
        const std::string other = "FFEEDDCCBBAA99887766";
        // Answers every alert with button 0, but only while the confirmation is open does it also
        // unplug the gadget and apply the Change.
        answer = [&](const Alert& alert) {
            if (alert.message != QStringLiteral("确认烧写离线动画"))
                return 0;
            unplug();
            switch (GetParam()) {
            case Change::unplugged:
                // Waits until the presence watch has seen the gadget go, so the controller already
                // knows it is gone when the confirmation closes.
                EXPECT_TRUE(waitFor([&] { return !delegate.state().device; }));
                break;
            case Change::otherScreenPlugged:
                EXPECT_TRUE(waitFor([&] { return !delegate.state().device; }));
                plug({ QStringLiteral("--uid"), QString::fromStdString(other), QStringLiteral("--controller"),
                    QStringLiteral("ILI9163C") });
                // The replacement appears only once the presence watch finds it, hence the longer
                // 20 s wait.
                EXPECT_TRUE(waitFor([&] { return delegate.state().device && delegate.state().device->uid == other; }, 20000));
                break;
            case Change::swappedBetweenTwoLooks:
                // Faster than the presence watch: the controller still holds the first gadget.
                plug({ QStringLiteral("--uid"), QString::fromStdString(other) });
                // The controller still reports the first uid, so the swap can only be noticed by
                // the check made when the burn begins.
                EXPECT_EQ(delegate.state().device->uid, uid);
                break;
            }
            // Button 0 continues, so any refusal comes from the controller's own check and not
            // from the user.
            return 0; // "继续"
        };

        delegate.window()->choose(Control::orientation, 1);
        emit delegate.window()->burnClicked();
        // Two alerts are expected: the confirmation, then the warning that nothing was written.
        ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }, 20000));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(alerts[1].style, AlertStyle::warning);
        // A gadget that the presence watch saw go closed the confirmation and is told as
        // unplugged; only one swapped between two looks is told as changed.
        const bool seenGone = GetParam() != Change::swappedBetweenTwoLooks;
        EXPECT_EQ(alerts[1].message, seenGone ? QStringLiteral("设备已断开") : QStringLiteral("设备已更换"));
        EXPECT_THAT(alerts[1].informativeText.toStdString(), HasSubstr("本次没有写入任何内容"));
        EXPECT_TRUE(logLines().contains(seenGone ? QStringLiteral("设备在烧写开始之前已断开，未写入任何内容。")
                                                 : QStringLiteral("设备在确认后已更换或断开，未写入任何内容。")));

        // Flash, backups and generated files are all compared with their state before the burn, so
        // no write of any kind slipped through.
        EXPECT_TRUE(flashAnimation() == flash) << "the flash was written";
        EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
        EXPECT_EQ(filesIn(workspace() / "generated"), generated);

        switch (GetParam()) {
        case Change::unplugged:
            EXPECT_FALSE(delegate.state().device);
            EXPECT_EQ(delegate.window()->deviceStatus(), QStringLiteral("● 设备未连接"));
            EXPECT_EQ(delegate.window()->phase(), QStringLiteral("设备已断开，未写入"));
            // With no gadget left, the burn control stays disabled.
            EXPECT_FALSE(delegate.window()->isControlEnabled(Control::burn));
            break;
        case Change::otherScreenPlugged:
            // Found by the watch after the confirmation had closed.
            EXPECT_EQ(delegate.window()->deviceStatus(), QStringLiteral("● 设备已连接，但不是ZT-3屏幕配置"));
            EXPECT_EQ(delegate.window()->phase(), QStringLiteral("设备检测完成"));
            // The other screen is not the supported configuration, so burn stays disabled even
            // though material is ready.
            EXPECT_FALSE(delegate.window()->isControlEnabled(Control::burn));
            break;
        case Change::swappedBetweenTwoLooks:
            ASSERT_TRUE(delegate.state().device);
            EXPECT_EQ(delegate.state().device->uid, other);
            EXPECT_EQ(delegate.window()->deviceStatus(), QStringLiteral("● 设备已连接，可烧写"));
            EXPECT_EQ(delegate.window()->phase(), QStringLiteral("设备已更换，未写入"));
            // The new gadget is known now; burning it takes a confirmation of its own.
            EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));
            break;
        }
    }

    // PrintToStringParamName uses the PrintTo above, naming instances such as
    // BurnFlow/GadgetChangedDuringTheConfirmation/unplugged.
    INSTANTIATE_TEST_SUITE_P(BurnFlow, GadgetChangedDuringTheConfirmation,
        ::testing::Values(Change::unplugged, Change::otherScreenPlugged, Change::swappedBetweenTwoLooks),
        ::testing::PrintToStringParamName());

    // A closed terminal, `kill` and Ctrl+C while the flash is written: refused and logged,
    // and the burn ends as it would have.
    TEST_F(BurnFlow, HangUpTerminateAndInterruptDuringABurnAreRefusedAndTheBurnGoesOn)
    {
        // A 2 ms delay per page slows the write enough for all three signals to arrive while it
        // runs.
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("2") });
        auto& delegate = *controller;
        // Routes received signals to the controller for as long as this object lives, which is the
        // whole test.
        const TerminationSignals handler([&](int signal) { delegate.terminationSignalReceived(signal); });
        // The prepared image is what the flash must hold once the burn has ignored the signals.
        const auto image = readAll(*delegate.state().preparedPath);
        delegate.burn();
        // Waits past 5 % progress so that the write has really started before any signal is sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.window()->progress() > 5; }, 60000));

        const std::vector<std::pair<int, QString>> sent { { SIGHUP, QStringLiteral("SIGHUP") },
            { SIGTERM, QStringLiteral("SIGTERM") }, { SIGINT, QStringLiteral("SIGINT") } };
        for (const auto& [signal, name] : sent) {
            // Sends the signal to this very process; each refusal line is awaited before the next
            // signal, so the three are handled one at a time.
            ASSERT_EQ(::kill(::getpid(), signal), 0);
            const auto refusal = QStringLiteral("收到 %1，但正在操作 Flash；不退出，当前操作继续。").arg(name);
            EXPECT_TRUE(waitFor([&] { return logLines().contains(refusal); })) << name.toStdString();
        }
        // After all three signals the burn is still running.
        EXPECT_TRUE(delegate.state().busy);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(alerts.size(), 1u); // the confirmation only
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("完成"));
        EXPECT_TRUE(flashAnimation() == image);
        // No log line may announce an exit.
        for (const auto& line : logLines())
            EXPECT_FALSE(line.endsWith(QStringLiteral("，退出。"))) << line.toStdString();
    }

    // Each refusal as the user meets it: nothing found yet, a gadget of another screen, a
    // supported gadget without material. The order of the reasons is the rules' own test.
    TEST_F(BurnFlow, GuardsRefuseWithTheirReasonAndChangeNothing)
    {
        auto& delegate = *controller;
        // Only the window is built, with no gadget detected and no material, so the first guard
        // applies.
        delegate.buildWindow();
        // Calls burn and expects exactly one single-button warning carrying reason, with busy,
        // phase and workspace unchanged. The alerts list is cleared first so that each call is
        // counted on its own.
        const auto refusal = [&](const QString& reason) {
            SCOPED_TRACE(reason.toStdString());
            alerts.clear();
            const auto phase = delegate.window()->phase();
            delegate.burn();
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].style, AlertStyle::warning);
            EXPECT_EQ(alerts[0].message, QStringLiteral("还不能烧写"));
            EXPECT_EQ(alerts[0].informativeText, reason);
            EXPECT_EQ(alerts[0].buttons.size(), 1);
            EXPECT_FALSE(delegate.state().busy);
            EXPECT_EQ(delegate.window()->phase(), phase);
            EXPECT_FALSE(std::filesystem::exists(workspace() / "backups"));
        };
        refusal(QStringLiteral("请先检测设备。"));

        // A 240×135 ILI9341 gadget with material ready: the screen mismatch is reported even
        // though material exists, because it comes before the material check.
        findGadget({ "--width", "240", "--height", "135", "--controller", "ILI9341" });
        prepareMaterial();
        refusal(QStringLiteral("当前设备是 ILI9341 240×135，ZT-3需要0.96寸160×80 ST7735配置。"));
    }

    TEST_F(BurnFlow, SupportedGadgetWithoutMaterialIsRefused)
    {
        // findGadget's defaults give a supported gadget and nothing is prepared, so only the
        // material is missing.
        controller->buildWindow();
        findGadget();
        controller->burn();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("还不能烧写"));
        EXPECT_EQ(alerts[0].informativeText, QStringLiteral("请先选择并转换素材。"));
        EXPECT_FALSE(controller->state().busy);
    }

    // Closing the window and Ctrl+Q while a conversion or a burn runs meet the alert of what
    // runs; answered with its first button, both are refused and the task goes on.
    enum class Task { converting, burning };
    // Prints the Task so that the instance names read converting and burning.
    void PrintTo(Task task, std::ostream* out) { *out << (task == Task::converting ? "converting" : "burning"); }
    class RefusedWhileBusy : public FlowTest, public ::testing::WithParamInterface<Task> { };

    TEST_P(RefusedWhileBusy, CloseAndQuitShowTheBusyAlert)
    {
        // The page delay keeps a burn running long enough to try closing during it.
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("2") });
        auto& delegate = *controller;
        if (GetParam() == Task::converting) {
            // Picking quarters.gif starts a conversion, which makes the controller busy.
            nextPick = folder / "quarters.gif";
            delegate.choosePicture();
        } else {
            delegate.burn();
        }
        ASSERT_TRUE(delegate.state().busy);
        // Clears the confirmation so that only the three alerts below are counted.
        alerts.clear();

        // close() returns false, so the window refused to close.
        EXPECT_FALSE(delegate.window()->close());
        QTest::keyClick(delegate.window(), Qt::Key_Q, Qt::ControlModifier);
        // The three attempts are close, Ctrl+Q and mayQuit; each shows one alert.
        EXPECT_FALSE(delegate.mayQuit());
        ASSERT_EQ(alerts.size(), 3u);
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert.style, AlertStyle::warning);
            // Button 0 is the default, and it keeps the task running.
            EXPECT_EQ(alert.defaultButton, 0);
            if (GetParam() == Task::converting) {
                EXPECT_EQ(alert.message, QStringLiteral("正在转换素材"));
                EXPECT_EQ(alert.informativeText,
                    QStringLiteral("素材转换尚未完成。现在退出会停止转换，本次转换生成的文件不会保留。"));
                EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("继续转换"), QStringLiteral("停止并退出") }));
            } else {
                EXPECT_EQ(alert.message, QStringLiteral("正在写入 Flash"));
                EXPECT_EQ(alert.informativeText,
                    QStringLiteral("写入尚未结束。为避免留下不完整动画，请等待写入完成后再关闭。"));
                // The burn alert has one button only, so a running write cannot be stopped from
                // it.
                EXPECT_EQ(alert.buttons.size(), 1);
            }
        }
        EXPECT_TRUE(delegate.window()->isVisible());
        // The task then finishes on its own and adds no further alert.
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(alerts.size(), 3u);
    }

    INSTANTIATE_TEST_SUITE_P(BurnFlow, RefusedWhileBusy, ::testing::Values(Task::converting, Task::burning),
        ::testing::PrintToStringParamName());

} // namespace
} // namespace zt3::testing
