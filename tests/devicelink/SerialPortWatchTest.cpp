#include "devicelink/SerialPortWatch.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <string_view>

namespace zt3::testing {
namespace {

    using namespace std::chrono_literals;

    // Bounds the wait for what must come; nothing waits for it unless it fails to.
    constexpr int announceMs = 5000;

    void touch(const std::filesystem::path& path) { std::ofstream(path) << ""; }

    long long changeTime(const std::filesystem::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return static_cast<long long>(status.st_ctim.tv_sec) * 1'000'000'000LL + status.st_ctim.tv_nsec;
    }

    // Until the kernel's coarse clock, as a file changed in `scratch` shows it, has moved past
    // the change time of `node`, so that a change of `node` gives it a new one.
    void waitForTheClockToPass(const std::filesystem::path& node, const TemporaryFolder& scratch)
    {
        const auto probe = scratch / "probe";
        touch(probe);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(announceMs);
        while (changeTime(probe) <= changeTime(node)) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the clock did not move";
            ::chmod(probe.c_str(), 0600);
        }
    }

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
        SerialPortWatch watch({ devices.path() }, 10min);
        watch.start();
        ASSERT_TRUE(watch.watchesFolder());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        QSignalSpy reads(&watch, &SerialPortWatch::folderRead);
        TemporaryFolder scratch;
        waitForTheClockToPass(devices / "ttyS0", scratch);

        QSignalSpy gone(&watch, &SerialPortWatch::nodeGone);
        GetParam().apply(devices.path());
        if (GetParam().announces) {
            EXPECT_TRUE(looks.wait(announceMs));
        } else {
            // A file written in place is no change of the folder; one made after it is, and
            // the read it brings sees the change under test too.
            touch(devices / "later");
            ASSERT_TRUE(reads.wait(announceMs));
            EXPECT_TRUE(looks.isEmpty()) << "announced without a new serial node";
        }
        EXPECT_LE(looks.size(), 1);
        // Only a serial node that went is told as gone, by the read that saw it go (a replug
        // may be read in one go or in two).
        if (reads.isEmpty()) {
            ASSERT_TRUE(reads.wait(announceMs));
        }
        const std::string_view what = GetParam().what;
        if (what != "replugged") {
            EXPECT_EQ(gone.size(), what == "unplugged" ? 1 : 0);
        }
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
        SerialPortWatch watch({ devices.path() }, 10min);
        const auto settle = 100ms;
        watch.setSettleTime(settle);
        watch.start();
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        touch(devices / "ttyACM0");
        ASSERT_TRUE(looks.wait(announceMs));
        ASSERT_TRUE(looks.wait(announceMs)) << "no second look after the node settled";
        // Long enough for the settle time to pass twice more.
        EXPECT_FALSE(looks.wait(static_cast<int>((3 * settle).count()))) << "looked again without a change";
        EXPECT_EQ(looks.size(), 2);
    }

    // The simulated gadget's folder is made by its first plug, after the window started.
    TEST(SerialPortWatch, AFolderMadeAfterTheStartIsWatchedAndItsNodeAnnouncedAtOnce)
    {
        TemporaryFolder devices, scratch;
        const auto simulator = scratch / "sim";
        SerialPortWatch watch({ devices.path(), simulator }, 10min);
        watch.start();
        EXPECT_TRUE(watch.watchesFolder());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        std::filesystem::create_directory(simulator);
        touch(simulator / "ttyZT3");
        ASSERT_TRUE(looks.wait(announceMs));

        // Gone and made again, as a cleaned /tmp and the next plug do.
        std::filesystem::remove_all(simulator);
        QSignalSpy reads(&watch, &SerialPortWatch::folderRead);
        ASSERT_TRUE(reads.wait(announceMs));
        looks.clear();
        std::filesystem::create_directory(simulator);
        touch(simulator / "ttyZT3");
        EXPECT_TRUE(looks.wait(announceMs));
    }

    TEST(SerialPortWatch, FallbackLooksRegularlyEvenWithoutAFolderToWatchUntilStopped)
    {
        TemporaryFolder scratch;
        const auto fallback = 150ms;
        // Neither the folder nor the one above it is there to be watched.
        SerialPortWatch watch({ scratch / "missing" / "deeper" }, fallback);
        watch.start();
        EXPECT_FALSE(watch.watchesFolder());
        EXPECT_TRUE(watch.isActive());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        ASSERT_TRUE(looks.wait(announceMs));
        ASSERT_TRUE(looks.wait(announceMs));

        watch.stop();
        EXPECT_FALSE(watch.isActive());
        looks.clear();
        // Long enough for the fallback period to pass twice more.
        EXPECT_FALSE(looks.wait(static_cast<int>((3 * fallback).count())));
    }

    TEST(SerialPortWatch, StoppedWatchIsSilentAndARestartTakesTheFolderAfresh)
    {
        TemporaryFolder devices;
        SerialPortWatch watch({ devices.path() }, 10min);
        watch.start();
        watch.stop();
        EXPECT_FALSE(watch.watchesFolder());
        QSignalSpy looks(&watch, &SerialPortWatch::lookNow);
        QSignalSpy reads(&watch, &SerialPortWatch::folderRead);
        // A running watch of the same folder: once it has seen the node, the stopped one would
        // have been told of it too.
        SerialPortWatch running({ devices.path() }, 10min);
        running.start();
        QSignalSpy seen(&running, &SerialPortWatch::lookNow);
        touch(devices / "ttyUSB0");
        ASSERT_TRUE(seen.wait(announceMs));
        QCoreApplication::processEvents();
        EXPECT_TRUE(looks.isEmpty());
        EXPECT_TRUE(reads.isEmpty());

        // ttyUSB0 came while stopped: after the restart it is known, not new.
        watch.start();
        EXPECT_TRUE(watch.watchesFolder());
        touch(devices / "notes");
        ASSERT_TRUE(reads.wait(announceMs));
        EXPECT_TRUE(looks.isEmpty());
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
