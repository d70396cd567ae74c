// A conversion that can be left, that ends within its limits with a message that says
// which one ended it, and that decodes the very file it measured.
#include "MediaFixtures.h"

#include "conversion/ConversionCancelled.h"
#include "conversion/ConversionLimits.h"
#include "conversion/FFmpegOutcome.h"
#include "conversion/Inspection.h"
#include "conversion/Preparation.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"
#include "core/OutputClaim.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

namespace zt3 {
namespace {

    using namespace test;

    const ScreenProfile& profile = ScreenProfile::st7735_096;
    const RGB red { 248, 0, 0 };

    std::string fakeFFmpeg(const TempFolder& folder, const std::string& body)
    {
        const auto path = folder / "fake-ffmpeg";
        writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    // ffmpeg that never ends, as one reading from a share that stopped answering does;
    // it notes its process number first, whole or not at all.
    const std::string hangingFFmpeg = "cd \"$(dirname \"$0\")\" && echo $$ > pid.new && mv pid.new ffmpeg.pid\n"
                                      "exec sleep 600\n";

    bool isRunning(const std::filesystem::path& pidFile)
    {
        const auto pid = static_cast<pid_t>(std::stol(readWholeFile(pidFile)));
        return ::kill(pid, 0) == 0;
    }

    // A stop, requested while ffmpeg runs, kills it, removes the claimed image and every
    // intermediate, leaves the earlier preview as it was, and throws the cancellation.
    TEST(BoundedConversion, AStopKillsFFmpegAndLeavesNothingMade)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        writeFile(folder / "preview.gif", "earlier preview");
        ASSERT_TRUE(claimOutputFile(folder / "frames.bin"));
        const std::string ffmpeg = fakeFFmpeg(folder, hangingFFmpeg);

        std::stop_source stop;
        std::thread user([&] {
            while (!std::filesystem::exists(folder / "ffmpeg.pid"))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stop.request_stop();
        });
        EXPECT_THROW(prepareMediaFiles(folder / "still.png", folder / "frames.bin", folder / "preview.gif", ffmpeg,
                         profile, {}, stop.get_token()),
            ConversionCancelled);
        user.join();
        EXPECT_FALSE(isRunning(folder / "ffmpeg.pid"));
        EXPECT_EQ(readWholeFile(folder / "preview.gif"), "earlier preview");
        EXPECT_EQ(fileNamesIn(folder.path()),
            (std::vector<std::string> { "fake-ffmpeg", "ffmpeg.pid", "preview.gif", "still.png" }));
    }

    // The framed conversion's runs are stopped alike: a framing that decodes the working
    // pictures, and the run that decodes an animated PNG as its still once ffmpeg could
    // not play it.
    TEST(BoundedConversion, AStopEndsEveryRunOfAFramedConversion)
    {
        TempFolder folder;
        const auto dir = "\"$(dirname \"$0\")\"";
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        runFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=32x16:rate=5:duration=0.6", "-plays", "0", "-f", "apng",
            (folder / "anim.png").string() });
        Framing smooth;
        smooth.scale = ScaleFilter::smooth;
        smooth.zoom = 2;
        const struct {
            const char* name;
            const char* source;
            Framing framing;
            std::string firstRun; // what the first ffmpeg run does; every later one hangs
        } cases[] = {
            { "working pictures", "still.png", smooth, hangingFFmpeg },
            { "still of an animated PNG", "anim.png", Framing {}, "exit 1\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::filesystem::remove(folder / "ran");
            std::filesystem::remove(folder / "ffmpeg.pid");
            writeFile(folder / "preview.gif", "earlier preview");
            const std::string ffmpeg = fakeFFmpeg(folder,
                "if [ -e " + std::string(dir) + "/ran ]; then\n" + hangingFFmpeg + "fi\ntouch " + dir + "/ran\n"
                    + c.firstRun);
            std::stop_source stop;
            std::thread user([&] {
                while (!std::filesystem::exists(folder / "ffmpeg.pid"))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                stop.request_stop();
            });
            EXPECT_THROW(prepareFramedMedia(folder / c.source, folder / "frames.bin", folder / "preview.gif", ffmpeg,
                             profile, {}, c.framing, stop.get_token()),
                ConversionCancelled);
            user.join();
            EXPECT_FALSE(isRunning(folder / "ffmpeg.pid"));
            EXPECT_EQ(readWholeFile(folder / "preview.gif"), "earlier preview");
            EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "anim.png", "fake-ffmpeg",
                                                      "ffmpeg.pid", "preview.gif", "ran", "still.png" }));
        }
    }

    // ffmpeg that hangs, using no processor, is ended once it has made no progress for
    // the idle time (here a short one), with a message that says so.
    TEST(BoundedConversion, AHangingRunEndsWithoutProgressAndLeavesNothing)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        ASSERT_TRUE(claimOutputFile(folder / "frames.bin"));
        const std::string ffmpeg = fakeFFmpeg(folder, hangingFFmpeg);
        const ConversionAllowances allowances { .idleTime = std::chrono::milliseconds(300) };
        try {
            Framing chosen;
            prepareKeptMedia(folder / "still.png", folder / "frames.bin", folder / "p.gif", ffmpeg, profile, {},
                [](const DecodedSource&) { return Framing {}; }, chosen, PicturesFor::nearest, {}, allowances);
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::conversionStalled);
            EXPECT_EQ(describeBytes(error),
                "素材转换已停止：FFmpeg 已有 1 秒没有任何进展。源文件可能无法读取（例如网络位置无响应）。");
        }
        EXPECT_FALSE(isRunning(folder / "ffmpeg.pid"));
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "fake-ffmpeg", "ffmpeg.pid", "still.png" }));
    }

    // The processor time grows with what is decoded, the time on the clock with it; the
    // time without any progress is the same for every source. Each is made of its allowance.
    TEST(BoundedConversion, TheLimitsGrowWithWhatIsDecoded)
    {
        using std::chrono::milliseconds;
        const auto still = [](double width, double height) { return PictureInfo { { width, height }, 1, 0, false }; };
        const auto animation = [](double side, std::int64_t images) { return PictureInfo { { side, side }, images, 1, true }; };
        const struct {
            const char* name;
            PictureInfo info;
            milliseconds processorTime;
        } cases[] = {
            { "one pixel", still(1, 1), milliseconds(10'001) },
            { "100 megapixels", still(10'000, 10'000), milliseconds(12'000) },
            { "100 images of a megapixel", animation(1'000, 100), milliseconds(12'000) },
            { "200 images of a megapixel", animation(1'000, 200), milliseconds(14'000) },
            { "the largest animation the limits let through", animation(20'000, 5), milliseconds(50'000) },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const ConversionLimits limits = conversionLimits(c.info);
            EXPECT_EQ(limits.processorTime, c.processorTime);
            EXPECT_EQ(limits.idleTime, milliseconds(10'000));
            EXPECT_EQ(limits.wallTime, 4 * c.processorTime);
        }

        // Allowances given in place of the defaults each count where they belong.
        const ConversionLimits given = conversionLimits(still(10'000, 10'000),
            { .startTime = milliseconds(1'000), .pixelsPerSecond = 10'000'000.0, .idleTime = milliseconds(300),
                .wallTimesProcessorTime = 2 });
        EXPECT_EQ(given.processorTime, milliseconds(11'000));
        EXPECT_EQ(given.idleTime, milliseconds(300));
        EXPECT_EQ(given.wallTime, milliseconds(22'000));
    }

    // A stand-in for ffmpeg ends under short limits, each way a run can end: the error
    // names what ended it and the limit that did, so that a run on a busy machine is
    // never blamed on its source. (Each limit rounds up to its own number of seconds.)
    TEST(BoundedConversion, ARunEndsWithTheMessageOfWhatEndedIt)
    {
        using namespace std::chrono_literals;
        // The time on the clock is short only where it is what must end the run: elsewhere a
        // machine that gives the run a small share of a processor would end it first.
        const auto limitsEndingOnTheClockAfter = [](std::chrono::milliseconds wallTime) {
            return ConversionLimits { .processorTime = 900ms, .idleTime = 1'500ms, .wallTime = wallTime };
        };
        // Busy for 10 ms of every 110 on the clock: never idle, under its processor time.
        const std::string slowButGoing = "exec python3 -c 'import time\nwhile True:\n    b = time.monotonic() + 0.01\n"
                                         "    while time.monotonic() < b: pass\n    time.sleep(0.1)\n'";
        const struct {
            const char* name;
            std::string script;
            std::chrono::milliseconds wallTime;
            ErrorKind kind;
            std::string sentence;
        } cases[] = {
            { "processor time used up", "while :; do :; done", 120s, ErrorKind::conversionTooCostly,
                "素材转换已停止：FFmpeg 用了 1 秒处理器时间仍未完成，这张图片解码太耗时。" },
            { "no progress", "exec sleep 60", 30s, ErrorKind::conversionStalled,
                "素材转换已停止：FFmpeg 已有 2 秒没有任何进展。源文件可能无法读取（例如网络位置无响应）。" },
            { "too slow on a busy machine", slowButGoing, 2'500ms, ErrorKind::conversionTimedOut,
                "素材转换超时：FFmpeg 在 3 秒内没有完成，已停止。电脑当前过于繁忙，请稍后再试。" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const ConversionLimits limits = limitsEndingOnTheClockAfter(c.wallTime);
            ProcessOptions options;
            limitRun(options, limits);
            const ProcessResult result = runProcess("/bin/sh", { "-c", c.script }, options);
            try {
                requireFFmpegSuccess(result, limits);
                ADD_FAILURE() << "no error";
            } catch (const AppError& error) {
                EXPECT_EQ(error.kind(), c.kind);
                EXPECT_EQ(describeBytes(error), c.sentence);
            }
        }
    }

    // Between inspection and decoding, the source's name comes to hold a picture far
    // past the size limit. ffmpeg still decodes the file that was measured, for the plain
    // framing and for one that decodes the working pictures.
    TEST(BoundedConversion, ASourceSwappedAfterInspectionIsNeverDecoded)
    {
        Framing smooth;
        smooth.scale = ScaleFilter::smooth;
        for (const Framing& framing : { Framing {}, smooth }) {
            SCOPED_TRACE(framing == smooth ? "smooth" : "plain");
            TempFolder folder;
            convertPicture(20, 10, [](int, int) { return red; }, folder / "source.png");
            convertPicture(64, 64, [](int, int) { return RGB { 0, 0, 248 }; }, folder / "swap.png");
            std::string huge = readWholeFile(folder / "swap.png");
            patchPngSize(huge, 20'000, 20'000);
            writeFile(folder / "swap.png", huge);
            const std::string ffmpeg = fakeFFmpeg(folder,
                "mv \"$(dirname \"$0\")/swap.png\" \"$(dirname \"$0\")/source.png\"\nexec '" + ffmpegPath()
                    + "' \"$@\"\n");

            const PictureInfo info = prepareFramedMedia(
                folder / "source.png", folder / "frames.bin", folder / "p.gif", ffmpeg, profile, {}, framing)
                                         .info;
            EXPECT_EQ(info.size.width, 20);
            EXPECT_EQ(info.size.height, 10);
            // Smooth scaling rounds to the nearest RGB565 red rather than cutting it.
            const int tolerance = framing == smooth ? 8 : 0;
            const std::string raw = readWholeFile(folder / "frames.bin");
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, 80, 40)), red, tolerance));
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 35, 5, 5)), red, tolerance));
        }
    }

} // namespace
} // namespace zt3
