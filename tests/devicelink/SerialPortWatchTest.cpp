#include "devicelink/SerialPortWatch.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>

namespace zt3::testing {
namespace {

    using namespace std::chrono_literals;

    // How long a change that must not announce is given to announce anyway.
    constexpr int quietMs = 700;
    constexpr int announceMs = 5000;

    void touch(const std::filesystem::path& path) { std::ofstream(path) << ""; }

    struct FolderChange {
        const char* what;
        std::function<void(const std::filesystem::path& folder)> apply;
        bool announces;
    };
    void PrintTo(const FolderChange& value, std::ostream* out) { *out << value.what; }

    class SerialPortWatchTest : public ::testing::TestWithParam<FolderChange> {
    protected:
        TemporaryFolder devices;
    };

    // The folder holds a serial node (ttyS0) and another file before the watch starts.
    TEST_P(SerialPortWatchTest, AnnouncesAtOnceOnlyWhenASerialNodeAppearsOrChanges)
    {
        touch(devices / "ttyS0");
        touch(devices / "notes");
        SerialPortWatch watch(devices.path(), 10min);
        watch.start();
        ASSERT_TRUE(watch.watchesFolder());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        // Lets the kernel's coarse clock move on, so that a change of ttyS0 has a new ctime.
        QTest::qWait(50);

        GetParam().apply(devices.path());
        if (GetParam().announces)
            EXPECT_TRUE(looks.wait(announceMs));
        else
            EXPECT_FALSE(looks.wait(quietMs)) << "announced without a new serial node";
        EXPECT_LE(looks.size(), 1);
    }

    INSTANTIATE_TEST_SUITE_P(Changes, SerialPortWatchTest,
        ::testing::Values(FolderChange { "usb serial", [](auto& f) { touch(f / "ttyUSB0"); }, true },
            FolderChange { "acm modem", [](auto& f) { touch(f / "ttyACM3"); }, true },
            FolderChange { "bluetooth", [](auto& f) { touch(f / "rfcomm0"); }, true },
            FolderChange { "call-out", [](auto& f) { touch(f / "cu.usbmodem1"); }, true },
            FolderChange { "replugged",
                [](auto& f) {
                    std::filesystem::remove(f / "ttyS0");
                    touch(f / "ttyS0");
                },
                true },
            FolderChange { "permissions set", [](auto& f) { ::chmod((f / "ttyS0").c_str(), 0660); }, true },
            FolderChange { "disk", [](auto& f) { touch(f / "sdb1"); }, false },
            FolderChange { "another file changed", [](auto& f) { std::ofstream(f / "notes") << "more"; }, false },
            FolderChange { "sub folder", [](auto& f) { std::filesystem::create_directory(f / "input"); }, false },
            FolderChange { "unplugged", [](auto& f) { std::filesystem::remove(f / "ttyS0"); }, false }),
        [](const auto& info) {
            std::string name = info.param.what;
            std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
            return name;
        });

    TEST(SerialPortWatch, ANewNodeIsLookedAtAgainOnceItHasSettled)
    {
        TemporaryFolder devices;
        SerialPortWatch watch(devices.path(), 10min);
        watch.start();
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        touch(devices / "ttyACM0");
        ASSERT_TRUE(looks.wait(announceMs));
        ASSERT_TRUE(looks.wait(announceMs)) << "no second look after the node settled";
        EXPECT_FALSE(looks.wait(quietMs)) << "looked again without a change";
        EXPECT_EQ(looks.size(), 2);
    }

    TEST(SerialPortWatch, FallbackLooksRegularlyEvenWithoutAFolderToWatchUntilStopped)
    {
        TemporaryFolder scratch;
        SerialPortWatch watch(scratch / "missing", 150ms);
        watch.start();
        EXPECT_FALSE(watch.watchesFolder());
        EXPECT_TRUE(watch.isActive());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        ASSERT_TRUE(looks.wait(announceMs));
        ASSERT_TRUE(looks.wait(announceMs));

        watch.stop();
        EXPECT_FALSE(watch.isActive());
        looks.clear();
        EXPECT_FALSE(looks.wait(quietMs));
    }

    TEST(SerialPortWatch, StoppedWatchIsSilentAndARestartTakesTheFolderAfresh)
    {
        TemporaryFolder devices;
        SerialPortWatch watch(devices.path(), 10min);
        watch.start();
        watch.stop();
        EXPECT_FALSE(watch.watchesFolder());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        touch(devices / "ttyUSB0");
        EXPECT_FALSE(looks.wait(quietMs));

        // ttyUSB0 came while stopped: after the restart it is known, not new.
        watch.start();
        EXPECT_TRUE(watch.watchesFolder());
        touch(devices / "notes");
        EXPECT_FALSE(looks.wait(quietMs));
        touch(devices / "ttyUSB1");
        EXPECT_TRUE(looks.wait(announceMs));
    }

} // namespace
} // namespace zt3::testing

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
