/*
 * Checks that a burn holds a sleep inhibition from logind on the system bus while it writes and
 * releases it afterwards, whether the write succeeds or fails. Without logind, the burn must still
 * complete and log the missing lock exactly once. Each case starts a private bus, points the
 * system bus address at it and, if asked, serves a fake logind there before the harness prepares
 * the controller.
 */
#include "FakeLogind.h"
#include "FlowsHarness.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace zt3::testing {
namespace {

    // The burn asks the system bus, which is this test's own bus here. The process keeps
    // its first system bus connection, so each case needs a process of its own (as CTest
    // runs them).
    class BurnSleepLock : public FlowTest {
    protected:
        // Must run before prepare(), so that the controller's first system bus connection goes to
        // this private bus.
        void startBus(bool withLogind)
        {
            bus = std::make_unique<PrivateBus>();
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->address().toUtf8().constData(), 1);
            if (withLogind)
                logind = std::make_unique<FakeLogind>(bus->address());
        }
        // The harness is torn down first, so the controller goes before the fake logind and the
        // bus it talks to.
        void TearDown() override
        {
            FlowTest::TearDown();
            logind.reset();
            bus.reset();
        }
        // A burn counts as failed when any alert of critical style was shown.
        bool failed() const
        {
            return std::any_of(alerts.begin(), alerts.end(),
                [](const Alert& alert) { return alert.style == AlertStyle::critical; });
        }

        std::unique_ptr<PrivateBus> bus;
        std::unique_ptr<FakeLogind> logind;
    };

    TEST_F(BurnSleepLock, IsHeldWhileTheGadgetIsWrittenAndGoesAfterwards)
    {
        startBus(true);
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("2") });
        controller->burn();
        // Stops waiting at 30 % progress or at the end of the burn; the next assertion tells these
        // two apart.
        ASSERT_TRUE(waitFor([this] { return controller->window()->progress() >= 30 || !controller->state().busy; }, 120000));
        ASSERT_TRUE(controller->state().busy) << "the write ended before it could be watched";
        ASSERT_EQ(logind->requests().size(), 1u);
        EXPECT_EQ(logind->requests().front().value(1), QStringLiteral("ZT3Tool"));
        // Lock 0 must still be held while the gadget is being written.
        EXPECT_FALSE(logind->released(0));

        ASSERT_TRUE(waitUntilIdle());
        EXPECT_FALSE(failed());
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("完成"));
        EXPECT_TRUE(waitFor([this] { return logind->released(0); }));
    }

    TEST_F(BurnSleepLock, GoesWhenTheWriteFails)
    {
        startBus(true);
        // Making the write fail at 40 % checks that the lock is also released on the failure path.
        prepare({ QStringLiteral("--fail-at-percent"), QStringLiteral("40") });
        controller->burn();
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_TRUE(failed());
        ASSERT_EQ(logind->requests().size(), 1u);
        EXPECT_TRUE(waitFor([this] { return logind->released(0); }));
    }

    TEST_F(BurnSleepLock, WithoutLogindTheBurnGoesOnAndSaysSoOnce)
    {
        startBus(false);
        prepare();
        controller->burn();
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_FALSE(failed());
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("完成"));
        const auto lines = logLines();
        // The missing lock is logged exactly once, and the burn still completes.
        EXPECT_EQ(lines.filter(QStringLiteral("无法阻止系统休眠")).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    }

} // namespace
} // namespace zt3::testing
