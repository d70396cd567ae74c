// The presence watch scans once a second while nothing is plugged. Such a silent scan
// changes nothing on screen until its result does, never moves the keyboard focus, and a
// click on "检测设备" while it runs makes it the user's own scan.
#include "ControllerHarness.h"
#include "WindowControls.h"
#include "WindowLayoutSupport.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace zt3::testing {
namespace {

    class SilentScan : public ControllerTest {
    protected:
        void SetUp() override
        {
            ControllerTest::SetUp();
            // A device tool that answers "no gadget here" once the test lets it.
            const auto resources = fakeResourceDirectory("import os, sys, time\n"
                                                         "deadline = time.time() + 60\n"
                                                         "while not os.path.exists('"
                + gate.string()
                + "') and time.time() < deadline:\n"
                  "    time.sleep(0.01)\n"
                  "print('no gadget here')\n"
                  "sys.exit(1)\n");
            resourceFolder = [resources] { return resources; };
            controller->buildWindow();
            auto* window = controller->window();
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
            controller->window()->control(Control::scan)->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(window->focusWidget(), controller->window()->control(Control::scan));
        }

        void openGate() { std::ofstream(gate) << ""; }
        void closeGate() { std::filesystem::remove(gate); }

        QImage picture()
        {
            settleLayout();
            return controller->window()->grab().toImage();
        }

        const std::filesystem::path gate = folder / "answer-now";
    };

    TEST_F(SilentScan, ChangesNothingOnScreenUntilItsResultAndKeepsTheFocus)
    {
        // The first result replaces "尚未检测设备"; the next ones find the same.
        controller->refreshDevicePresence();
        ASSERT_TRUE(controller->state().deviceScanInProgress);
        EXPECT_EQ(controller->window()->focusWidget(), controller->window()->control(Control::scan));
        openGate();
        ASSERT_TRUE(waitForScanToEnd());
        ASSERT_EQ(controller->window()->deviceStatus(), QStringLiteral("● 设备未连接"));
        closeGate();
        const QImage settled = picture();

        for (int tick = 0; tick < 2; ++tick) {
            SCOPED_TRACE(tick);
            controller->refreshDevicePresence();
            ASSERT_TRUE(controller->state().deviceScanInProgress);
            QTest::qWait(50);
            EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
            EXPECT_EQ(controller->window()->focusWidget(), controller->window()->control(Control::scan));
            EXPECT_EQ(picture(), settled) << "the window changed while the scan ran";
            openGate();
            ASSERT_TRUE(waitForScanToEnd());
            closeGate();
            EXPECT_EQ(picture(), settled) << "the same result changed the window";
            EXPECT_EQ(controller->window()->focusWidget(), controller->window()->control(Control::scan));
        }
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("就绪"));
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(SilentScan, SpaceOnTheScanButtonMakesTheRunningScanTheUsers)
    {
        controller->window()->showProgress(30);
        controller->refreshDevicePresence();
        ASSERT_TRUE(controller->state().deviceScanInProgress);

        QTest::keyClick(controller->window()->control(Control::scan), Qt::Key_Space);
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("正在检测设备…"));
        EXPECT_EQ(controller->window()->progress(), 0);
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::scan));

        openGate();
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("未检测到设备"));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("未检测到设备"));
        EXPECT_EQ(alerts[0].informativeText, QStringLiteral("no gadget here"));
        // The button the user pressed has the focus again, ready for the next Space.
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        EXPECT_EQ(controller->window()->focusWidget(), controller->window()->control(Control::scan));

        // The next silent scan is silent again.
        closeGate();
        controller->refreshDevicePresence();
        ASSERT_TRUE(controller->state().deviceScanInProgress);
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        openGate();
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_EQ(alerts.size(), 1u);
    }

} // namespace
} // namespace zt3::testing
