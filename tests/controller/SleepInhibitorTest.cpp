/*
 * Tests the lock that keeps the system awake during writes, against a fake logind on a private
 * bus. Acquiring sends one inhibit request with the fields shown, and the release waits until the
 * lock and every copy of it are gone. Where there is no bus, no logind, or a refusing logind, the
 * lock holds nothing and exactly one log line starts with the unguarded prefix.
 */
#include "ControllerHarness.h"
#include "FakeLogind.h"
#include "controller/SleepInhibitor.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace zt3::testing {
namespace {

    const QString unguardedLine = QStringLiteral("无法阻止系统休眠，写入照常进行：");

    // Counts lines starting with the prefix, so the message after the colon may vary.
    qsizetype unguardedLines(const QStringList& lines)
    {
        return std::count_if(lines.begin(), lines.end(), [](const QString& line) { return line.startsWith(unguardedLine); });
    }

    // A connection of this test's own to `address`, closed again at the end.
    class Connection {
    public:
        // Uses a fixed connection name, which the destructor passes to disconnectFromBus to close
        // the connection again.
        explicit Connection(const QString& address)
            : bus_(QDBusConnection::connectToBus(address, QStringLiteral("inhibitor-client")))
        {
        }
        ~Connection() { QDBusConnection::disconnectFromBus(QStringLiteral("inhibitor-client")); }
        const QDBusConnection& bus() const { return bus_; }

    private:
        QDBusConnection bus_;
    };

    using SleepLock = ControllerTest;

    TEST_F(SleepLock, IsLogindsBlockLockHeldUntilTheLastCopyGoes)
    {
        PrivateBus bus;
        FakeLogind logind(bus.address());
        const Connection client(bus.address());
        {
            auto lock = std::make_optional(SleepInhibitor::acquire(client.bus()));
            EXPECT_TRUE(lock->isHeld());
            ASSERT_EQ(logind.requests().size(), 1u);
            EXPECT_EQ(logind.requests().front(),
                (QStringList { QStringLiteral("sleep:idle"), QStringLiteral("ZT3Tool"), QStringLiteral("正在写入 ZT-3"),
                    QStringLiteral("block") }));
            // A 500 ms wait that must time out: the first request's lock is still held while the
            // lock lives.
            EXPECT_FALSE(waitFor([&] { return logind.released(0); }, 500));

            // The copy is taken before reset, so the hold must outlive the original and end only
            // when the copy leaves the block.
            const auto copy = *lock;
            lock.reset();
            EXPECT_FALSE(waitFor([&] { return logind.released(0); }, 500)) << "a copy still holds the lock";
        }
        EXPECT_TRUE(waitFor([&] { return logind.released(0); }));
        EXPECT_EQ(unguardedLines(logLines()), 0);
    }

    // Where no lock can be had, the work goes on with one line in the log saying so.
    enum class Obstacle { noBus, noLogind, logindRefuses };
    void PrintTo(Obstacle obstacle, std::ostream* out)
    {
        // Indexed by the enum's value, so this order must match the declaration of Obstacle.
        constexpr const char* names[] { "NoBus", "NoLogind", "LogindRefuses" };
        *out << names[static_cast<int>(obstacle)];
    }
    class SleepLockUnavailable : public ControllerTest, public ::testing::WithParamInterface<Obstacle> { };

    TEST_P(SleepLockUnavailable, HoldsNothingAndLogsOneLine)
    {
        std::unique_ptr<PrivateBus> bus;
        std::unique_ptr<FakeLogind> logind;
        // In the noBus case this path has nothing listening; the other cases replace it with a
        // private bus.
        QString address = QString::fromStdString("unix:path=" + (folder / "no-bus-here").string());
        if (GetParam() != Obstacle::noBus) {
            bus = std::make_unique<PrivateBus>();
            address = bus->address();
        }
        if (GetParam() == Obstacle::logindRefuses)
            logind = std::make_unique<FakeLogind>(address, true);
        const Connection client(address);

        const auto lock = SleepInhibitor::acquire(client.bus());

        EXPECT_FALSE(lock.isHeld());
        const auto lines = logLines();
        EXPECT_EQ(unguardedLines(lines), 1) << lines.join(QLatin1Char('\n')).toStdString();
        // Only the refusing case has a logind, which must have received exactly one request before
        // refusing.
        if (logind) {
            EXPECT_EQ(logind->requests().size(), 1u);
        }
    }

    INSTANTIATE_TEST_SUITE_P(Cases, SleepLockUnavailable,
        ::testing::Values(Obstacle::noBus, Obstacle::noLogind, Obstacle::logindRefuses),
        ::testing::PrintToStringParamName());

} // namespace
} // namespace zt3::testing
