// How a burn is checked: fast (every page acknowledged, then the gadget's report must
// describe the animation written) or with the device tool's read-back of the flash as
// well; the choice beside the burn button, kept across starts; and writes that go wrong
// without a failing page.

#include "FlowsHarness.h"
#include "WindowControls.h"

#include "ui/MainWindow.h"

#include <QMessageBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace zt3::testing {
namespace {

    using ::testing::HasSubstr;
    using ::testing::Not;

    // The read-back choice is a QPushButton found through the window's control lookup, and it is
    // checkable.
    QPushButton* readBackToggle(Workbench& workbench)
    {
        return controlOf<QPushButton>(workbench.window(), Control::readBack);
    }

    // A stand-in tool that notes the write's command line in `here`/write-arguments and
    // then runs the real one.
    const char* const notingWriter
        = "if 'animation-write' in sys.argv:\n"
          "    open(os.path.join(here, 'write-arguments'), 'w').write('\\n'.join(sys.argv[1:]) + '\\n')\n"
          "run_real()\n";

    // Describes one burn check: whether read-back is chosen, and the sentence in the confirmation,
    // the log line and the success notice that go with that choice.
    struct CheckedBurn {
        const char* name;
        bool readBack;
        const char* checkSentence; // in the confirmation
        const char* logLine;
        const char* notice;
    };

    void PrintTo(const CheckedBurn& value, std::ostream* out) { *out << value.name; }

    class CheckedBurns : public FlowTest, public ::testing::WithParamInterface<CheckedBurn> { };

    TEST_P(CheckedBurns, PassNoVerifyOnlyWhenFastAndSayWhatWasChecked)
    {
        const auto& c = GetParam();
        // The notice is read after the flash: it must not close itself meanwhile.
        setup.timings.successNoticeLifetime = std::chrono::hours(1);
        // The restart applies the longer notice lifetime set above.
        restart();
        prepare();
        auto& workbench = *controller;
        // The toggle starts unchecked, which is the fast mode, so one click chooses read-back.
        if (c.readBack)
            readBackToggle(workbench)->click();
        ASSERT_EQ(workbench.window()->isReadBackChosen(), c.readBack);
        useStandInTool(notingWriter);
        // Kept so it can be compared with what the flash holds after the burn.
        const auto image = readAll(*workbench.state().preparedPath);

        emit workbench.window()->burnClicked();
        // The first alert is the burn confirmation, and its text has to name the chosen check.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(alerts[0].informativeText.contains(QString::fromUtf8(c.checkSentence)))
            << alerts[0].informativeText.toStdString();
        // A running burn keeps the check that the confirmation named.
        EXPECT_TRUE(workbench.state().busy);
        // The toggle stays disabled while the burn runs, so the check cannot change halfway.
        EXPECT_FALSE(workbench.window()->isControlEnabled(Control::readBack));
        ASSERT_TRUE(waitUntilIdle());

        // A second alert here would mean the burn failed, and its headline is printed.
        ASSERT_EQ(alerts.size(), 1u) << alerts.back().message.toStdString();
        EXPECT_TRUE(flashAnimation() == image) << "the flash does not hold the image";
        std::ifstream noted(folder / "stand-in-tools" / "write-arguments");
        std::stringstream arguments;
        arguments << noted.rdbuf();
        ASSERT_THAT(arguments.str(), HasSubstr("animation-write\n"));
        // "--no-verify" is passed to the tool in fast mode and left out when read-back is chosen.
        EXPECT_EQ(arguments.str().find("--no-verify\n") != std::string::npos, !c.readBack) << arguments.str();

        EXPECT_EQ(workbench.window()->phase(), QStringLiteral("完成"));
        EXPECT_EQ(workbench.window()->progress(), 100);
        const auto lines = logLines();
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.logLine))) << lines.join('\n').toStdString();
        // The other mode's success line must not appear in the log.
        for (const auto* other : { "逐页确认写入完成；极速模式已跳过写后回读。", "逐页确认写入完成；已回读校验。" }) {
            if (std::string(other) != c.logLine) {
                EXPECT_FALSE(lines.contains(QString::fromUtf8(other))) << other;
            }
        }
        const auto notices = visibleNotices(workbench);
        ASSERT_EQ(notices.size(), 1u);
        // The notice still says it closes after 5 seconds, even though its lifetime was set to an
        // hour above.
        EXPECT_EQ(notices[0]->informativeText(), QString::fromUtf8(c.notice) + QStringLiteral("\n\n此窗口将在 5 秒后自动关闭。"));
        EXPECT_TRUE(workbench.window()->isControlEnabled(Control::readBack));
        EXPECT_EQ(workbench.window()->isReadBackChosen(), c.readBack);
    }

    INSTANTIATE_TEST_SUITE_P(ReadBack, CheckedBurns,
        ::testing::Values(
            CheckedBurn { "Fast", false, "\n\n极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–3599 页",
                "逐页确认写入完成；极速模式已跳过写后回读。",
                "每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
                "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。" },
            CheckedBurn { "ReadBack", true, "\n\n回读校验写入会逐页等待主板确认，写完后再回读 Flash 校验。修改 Flash 第 0–3599 页",
                "逐页确认写入完成；已回读校验。",
                "每一页均已收到主板确认，已回读校验，并已重新连接设备。\n\n"
                "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。" }),
        [](const auto& info) { return std::string(info.param.name); });

    // A gadget whose write goes wrong although every page is acknowledged.
    struct SilentFault {
        const char* name;
        const char* fault; // "sim plug --fault"
        bool readBack;
        const char* headline;
        const char* gadgetAndNextStep;
        const char* phase;
        const char* details; // in the lines under the details
    };

    void PrintTo(const SilentFault& value, std::ostream* out) { *out << value.name; }

    class SilentFaults : public FlowTest, public ::testing::WithParamInterface<SilentFault> { };

    TEST_P(SilentFaults, EndAsAFailureNotASuccess)
    {
        const auto& c = GetParam();
        // The fault is passed to the simulated gadget as "--fault" and its value.
        prepare({ QStringLiteral("--fault"), QString::fromUtf8(c.fault) });
        auto& workbench = *controller;
        // setChecked sets the choice directly, without the click used in the other tests.
        readBackToggle(workbench)->setChecked(c.readBack);
        workbench.burn();
        ASSERT_TRUE(waitUntilIdle());

        // Two alerts are expected: the burn confirmation first, then the failure.
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].style, AlertStyle::critical);
        EXPECT_EQ(alerts[1].message.toStdString(), c.headline);
        EXPECT_EQ(alerts[1].informativeText.toStdString(), c.gadgetAndNextStep);
        EXPECT_THAT(alerts[1].details.toStdString(), HasSubstr(c.details));
        EXPECT_EQ(workbench.window()->phase().toStdString(), c.phase);
        // A silent fault must end as a failure, so no success notice may be shown.
        EXPECT_TRUE(visibleNotices(workbench).empty()) << "a success notice";
        const auto lines = logLines().join('\n').toStdString();
        EXPECT_THAT(lines, HasSubstr(std::string("烧写失败：") + c.headline));
        // The success line must be absent, even though every page was acknowledged.
        EXPECT_THAT(lines, Not(HasSubstr("逐页确认写入完成")));
        // The gadget answered after the write: it can be burnt again straight away.
        EXPECT_TRUE(workbench.window()->isControlEnabled(Control::burn));
    }

    INSTANTIATE_TEST_SUITE_P(ReadBack, SilentFaults,
        ::testing::Values(
            // The tool says 100 % and exits 0, the flash stays erased: the report shows no animation.
            SilentFault { "WritesNothingFast", "writes-nothing", false, "烧写后主板报告没有保存任何动画，这次写入不可信",
                "无法确定主板上现在的动画是否完整。请重新连接设备并检测，然后勾选“写后回读校验”再次烧写。",
                "烧写后校验失败", "\"port\"" },
            SilentFault { "WritesNothingReadBack", "writes-nothing", true, "写后回读校验没有通过",
                "无法确定主板上现在的动画是否完整。请重新连接设备并检测，然后再次烧写。", "回读校验失败",
                "Programming animation: 100%\nVerifying animation\nerror: verification failed: page 0 " },
            SilentFault { "BadPageReadBack", "bad-page", true, "写后回读校验没有通过",
                "无法确定主板上现在的动画是否完整。请重新连接设备并检测，然后再次烧写。", "回读校验失败",
                "error: verification failed: page 1800 " }),
        [](const auto& info) { return std::string(info.param.name); });

    using ReadBackChoice = FlowTest;

    TEST_F(ReadBackChoice, IsASmallToggleBesideTheBurnButtonKeptAcrossStarts)
    {
        launch();
        auto* toggle = readBackToggle(*controller);
        // A fresh configuration starts unchecked, which is the fast mode.
        EXPECT_FALSE(toggle->isChecked()) << "fast is the default";
        EXPECT_TRUE(toggle->isCheckable());
        EXPECT_EQ(toggle->accessibleName(), QStringLiteral("写后回读校验"));
        EXPECT_TRUE(toggle->focusPolicy() & Qt::TabFocus) << "out of the keyboard's reach";
        EXPECT_EQ(toggle->parentWidget(), controller->window()->control(Control::burn)->parentWidget());

        // Each pass toggles the choice from its previous value, so the loop checks both checked
        // and unchecked states surviving a restart.
        for (const bool chosen : { true, false, true }) {
            toggle->click();
            ASSERT_EQ(toggle->isChecked(), chosen);
            // restart() followed by launch() gives a new workbench, so the toggle has to be
            // fetched again below.
            restart();
            launch();
            toggle = readBackToggle(*controller);
            EXPECT_EQ(toggle->isChecked(), chosen) << "not kept across a restart";
            EXPECT_EQ(controller->window()->isReadBackChosen(), chosen);
        }
        // The choice is stored in this settings file under the test folder's config directory.
        EXPECT_TRUE(std::filesystem::exists(folder / "config" / "ZT3Tool" / "zt3tool.conf"));
    }

} // namespace
} // namespace zt3::testing
