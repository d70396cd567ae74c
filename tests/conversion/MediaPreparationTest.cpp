/*
 * Exercises prepareMediaFiles, which turns a still, a GIF or a HEIC into a raw file of 36 RGB565
 * frames for the screen profile, a preview GIF and optional turned previews, using ffmpeg to
 * decode. Pixels are read back with rawPixel and channelsOf and compared with the expected cover
 * crop and GIF timeline. Previews are decoded again by ffmpeg and compared with the raw frames
 * widened by bit replication. Fake ffmpeg scripts log the exact arguments, damage the working
 * files or replace ffmpeg entirely. Those checks cover the message for each failure, that earlier
 * outputs are replaced only on success, and that no hidden .zt3- intermediate is left behind.
 */
#include "MediaFixtures.h"

#include "core/AppError.h"
#include "texts/Texts.h"
#include "core/FileIO.h"
#include "conversion/Inspection.h"
#include "conversion/Preparation.h"
#include "conversion/Transform.h"
#include "core/ScreenProfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <set>
#include <fcntl.h>
#include <numeric>
#include <regex>
#include <unistd.h>

namespace zt3 {
namespace {

    using namespace test;

    // Every expectation below follows this profile: expectFrames walks its frameCount, width and
    // height. The literal sizes used elsewhere (36 frames, 160 x 80, 921,600 bytes) assume the
    // same screen.
    const ScreenProfile& profile = ScreenProfile::st7735_096;

    // Colours that RGB565 holds exactly, so that they come back unchanged.
    const RGB red { 248, 0, 0 }, green { 0, 252, 0 }, blue { 0, 0, 248 }, yellow { 248, 252, 0 };
    const std::vector<RGB> palette { red, green, blue, yellow };

    // Four 80-pixel columns for a 320-wide picture: x 0..79 red, 80..159 green, 160..239 blue and
    // 240..319 yellow. The row is ignored.
    RGB fourColumns(int x, int)
    {
        return palette[static_cast<std::size_t>(x / 80)];
    }

    // Like the inspection helper, this catches only AppError, so a std::system_error from an
    // output path escapes and fails the test unless the test catches it itself.
    std::string preparationError(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const AppError& error) {
            return describeBytes(error);
        }
        return "(no error)";
    }

    // Every pixel of every frame is `expected(frame, x)`, within `tolerance` per channel.
    void expectFrames(const std::string& raw, const std::function<RGB(int, int)>& expected, int tolerance)
    {
        // 36 frames of 160 x 80 pixels at two bytes each: 36 x 12800 x 2 = 921,600. The ASSERT
        // stops the test before the loops index past a short file.
        ASSERT_EQ(raw.size(), 921'600u);
        int mismatches = 0;
        for (int frame = 0; frame < profile.frameCount; ++frame)
            for (int y = 0; y < profile.height; ++y)
                for (int x = 0; x < profile.width; ++x) {
                    const RGB actual = channelsOf(rawPixel(raw, frame, x, y));
                    // Every mismatch is counted, but only the first five are reported, so a wholly
                    // wrong file does not flood the log; the EXPECT on the total still fails.
                    if (!near(actual, expected(frame, x), tolerance) && ++mismatches <= 5)
                        ADD_FAILURE() << "frame " << frame << " (" << x << ", " << y << "): " << int { actual[0] }
                                      << "," << int { actual[1] } << "," << int { actual[2] };
                }
        EXPECT_EQ(mismatches, 0);
    }

    // Intermediates are hidden files that only a conversion step makes.
    bool holdsIntermediate(const std::filesystem::path& folder)
    {
        // Only names that begin with .zt3- count, which makes them hidden files; any one of them
        // means an intermediate was left behind.
        for (const auto& name : fileNamesIn(folder))
            if (name.starts_with(".zt3-"))
                return true;
        return false;
    }

    // The two middle source columns as they land on the 160-wide screen after the cover crop:
    // green (source 80..159) at screen x 0..79, blue at 80..159. The frame argument is ignored.
    RGB middleColumns(int, int x)
    {
        return x < 80 ? green : blue;
    }

    // A fake ffmpeg: a shell script given by its body.
    std::string fakeFFmpeg(const TempFolder& folder, const std::string& body)
    {
        // The script is written into the test's own folder as fake-ffmpeg, so tests that list the
        // folder include that name. Mode 0755 lets it be executed through its #! line.
        const auto path = folder / "fake-ffmpeg";
        writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    TEST(MediaPreparation, StillOfFourColumnsKeepsTheTwoMiddleOnesInAllFrames)
    {
        TempFolder folder;
        convertPicture(320, 80, fourColumns, folder / "columns.png");
        // A 320 x 80 still on the 160 x 80 screen is scaled by 1, and the cover crop keeps columns
        // 80..239, green and blue. A still reports one frame, 3.6 s and its source size, yet the
        // raw file holds all 36 frames and the preview 36 frames of 160 x 80.
        const PictureInfo info = prepareMediaFiles(
            folder / "columns.png", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        EXPECT_EQ(info.frameCount, 1);
        EXPECT_EQ(info.duration, 3.6);
        EXPECT_FALSE(info.isAnimated);
        EXPECT_EQ(info.size.width, 320);
        EXPECT_EQ(info.size.height, 80);
        expectFrames(readWholeFile(folder / "frames.bin"), middleColumns, 0);
        const PictureInfo preview = inspectMedia(folder / "preview.gif");
        EXPECT_EQ(preview.frameCount, 36);
        EXPECT_EQ(preview.size.width, 160);
        EXPECT_EQ(preview.size.height, 80);
        // Only the three outputs remain: no intermediate and no copy of the source.
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "columns.png", "frames.bin", "preview.gif" }));
    }

    TEST(MediaPreparation, CoverCropOfATallPictureKeepsTheMiddleRows)
    {
        TempFolder folder;
        // 40 x 80, four bands of 20 rows: scaled by 4 to 160 x 320, the middle 80 rows
        // are rows 120..199, that is bands 1 (rows 80..159) and 2 (rows 160..239).
        convertPicture(40, 80, [](int, int y) { return palette[static_cast<std::size_t>(y / 20)]; }, folder / "tall.png");
        prepareMediaFiles(folder / "tall.png", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        const std::string raw = readWholeFile(folder / "frames.bin");
        // Rows 0, 39, 40 and 79 at both screen edges, on the first and last frame, bracket the
        // green/blue boundary at row 40 exactly.
        for (int frame : { 0, 35 })
            for (int x : { 0, 159 }) {
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 0)), green);
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 39)), green);
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 40)), blue);
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 79)), blue);
            }
    }

    // One GIF for the timeline test: its frames, and the loop length in seconds that
    // prepareMediaFiles must report.
    struct TimelineCase {
        const char* name;
        std::vector<GifFrame> frames;
        double period;
    };
    // Makes gtest print the case's name in failure messages instead of its bytes.
    void PrintTo(const TimelineCase& value, std::ostream* out) { *out << value.name; }

    class AnimatedGifTimeline : public ::testing::TestWithParam<TimelineCase> { };

    // Frame k shows the image on screen at k * P / 36, where an image shows for its
    // delay, or for 10 hundredths when that is below 2. The reference walks the loop in
    // whole 36ths of a hundredth, the way a player's clock would.
    TEST_P(AnimatedGifTimeline, EachFrameShowsTheImageOnScreenAtItsMoment)
    {
        const TimelineCase& c = GetParam();
        TempFolder folder;
        writeFile(folder / "clip.gif", gifBytes(32, 16, palette, c.frames));
        const PictureInfo info = prepareMediaFiles(
            folder / "clip.gif", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        EXPECT_TRUE(info.isAnimated);
        EXPECT_DOUBLE_EQ(info.duration, c.period);
        EXPECT_EQ(info.frameCount, static_cast<std::int64_t>(c.frames.size()));

        // The display time of each image in hundredths as the reference counts it: a missing delay
        // or one under 2 shows for 10, so zeroAndMissing's 0, missing and 20 become 10, 10 and 20.
        std::vector<int> shownFor;
        for (const auto& frame : c.frames)
            shownFor.push_back(frame.delay.value_or(0) < 2 ? 10 : *frame.delay);
        // The loop in hundredths, for example 40 for zeroAndMissing, which matches its 0.4 s.
        const int period = std::accumulate(shownFor.begin(), shownFor.end(), 0);
        const std::string raw = readWholeFile(folder / "frames.bin");
        for (int k = 0; k < 36; ++k) {
            // The moment in 36ths of a hundredth, and the image whose span holds it.
            const int moment = k * period;
            std::size_t image = 0;
            // Advances image until moment lies below the image's end. For shortFirst (2 and 20
            // hundredths, period 22), frame 3 is at 66, under the first end of 72, so it shows
            // image 0; frame 4 at 88 shows image 1. Because k stays below 36, moment stays below
            // 36 x period, so image never runs past the last entry.
            for (int end = shownFor[0] * 36; moment >= end; end += shownFor[++image] * 36) { }
            // Three columns on row 40; each image is one solid colour, so any pixel shows which
            // image the frame holds.
            for (int x : { 0, 80, 159 })
                EXPECT_EQ(channelsOf(rawPixel(raw, k, x, 40)), palette[c.frames[image].colourIndex]) << "frame " << k;
        }
    }

    // Each test's name is the case's name.
    INSTANTIATE_TEST_SUITE_P(MediaPreparation, AnimatedGifTimeline,
        ::testing::Values(
            // Red then blue, half a second each: 18 frames of each.
            TimelineCase { "blink", { { 0, 50 }, { 2, 50 } }, 1.0 },
            // The last image held for a second: one loop, not two partial ones.
            TimelineCase { "holdLast", { { 0, 10 }, { 1, 10 }, { 2, 10 }, { 3, 100 } }, 1.3 },
            // Delays of 1 hundredth are shown for 10: every image gets its share.
            TimelineCase { "oneHundredth",
                { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 0, 1 }, { 1, 1 } },
                1.0 },
            TimelineCase { "uneven", { { 0, 10 }, { 1, 20 }, { 2, 30 }, { 3, 60 } }, 1.2 },
            TimelineCase { "shortFirst", { { 0, 2 }, { 1, 20 } }, 0.22 },
            TimelineCase { "zeroAndMissing", { { 0, 0 }, { 1, std::nullopt }, { 2, 20 } }, 0.4 }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(MediaPreparation, BlinkGifGivesEighteenFramesOfEachColour)
    {
        TempFolder folder;
        writeFile(folder / "blink.gif", gifBytes(160, 80, palette, { { 0, 50 }, { 2, 50 } }));
        prepareMediaFiles(folder / "blink.gif", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        // Each image lasts half of the one-second loop, so frame 18 falls exactly on the boundary
        // (18 x 100 = 50 x 36): frames 0..17 are red and 18..35 blue, with no tolerance.
        expectFrames(readWholeFile(folder / "frames.bin"), [](int frame, int) { return frame < 18 ? red : blue; }, 0);
    }

    TEST(MediaPreparation, SingleImageGifIsAStill)
    {
        TempFolder folder;
        writeFile(folder / "one.gif", gifBytes(16, 8, palette, { { 3, 40 } }));
        // One image with a delay of 40 still counts as a still: not animated, 3.6 s, and all 36
        // frames yellow, palette entry 3.
        const PictureInfo info
            = prepareMediaFiles(folder / "one.gif", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        EXPECT_FALSE(info.isAnimated);
        EXPECT_EQ(info.duration, 3.6);
        expectFrames(readWholeFile(folder / "frames.bin"), [](int, int) { return yellow; }, 0);
    }

    TEST(MediaPreparation, LossyStillsComeThroughNearTheirColours)
    {
        TempFolder folder;
        // Away from the column borders, where lossy coding smears.
        const auto inside = [](int, int x) { return x < 80 ? green : blue; };
        // JPEG and WebP are lossy, so each channel may be off by 24. Samples sit at x 10, 60, 100
        // and 150, away from the green/blue boundary at 80 and from the screen edges.
        for (const char* name : { "columns.jpg", "columns.webp" }) {
            convertPicture(320, 80, fourColumns, folder / name);
            prepareMediaFiles(folder / name, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
            const std::string raw = readWholeFile(folder / "frames.bin");
            for (int frame : { 0, 17, 35 })
                for (int x : { 10, 60, 100, 150 })
                    EXPECT_TRUE(near(channelsOf(rawPixel(raw, frame, x, 40)), inside(frame, x), 24)) << name << " " << x;
        }
    }

    TEST(MediaPreparation, HeicGoesThroughAPpmWithItsOrientationApplied)
    {
        TempFolder folder;
        const auto columns = [](int x, int y) {
            const RGB c = fourColumns(x, y);
            return RGBA { c[0], c[1], c[2], 255 };
        };
        // Stored turned or mirrored, shown as the four columns once the orientation that
        // the file records is applied: 90 degrees clockwise shows stored (x, y) at
        // (height - 1 - y, x).
        writeHeic(folder / "turned.HEIC", 80, 320, [&](int x, int y) { return columns(319 - y, x); }, false,
            heif_orientation_rotate_90_cw);
        writeHeic(folder / "mirrored.heif", 320, 80, [&](int x, int y) { return columns(319 - x, y); }, false,
            heif_orientation_flip_horizontally);
        writeHeic(folder / "plain.jpg", 320, 80, columns, false); // a HEIC under another name
        for (const char* name : { "turned.HEIC", "mirrored.heif", "plain.jpg" }) {
            SCOPED_TRACE(name);
            // plain.jpg is a HEIC under a JPEG name, so the path taken must follow the content,
            // not the extension.
            const PictureInfo info
                = prepareMediaFiles(folder / name, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
            EXPECT_EQ(info.frameCount, 1);
            EXPECT_EQ(info.duration, 3.6);
            const std::string raw = readWholeFile(folder / "frames.bin");
            for (int frame : { 0, 35 })
                for (int x : { 5, 70, 90, 155 })
                    EXPECT_TRUE(near(channelsOf(rawPixel(raw, frame, x, 40)), middleColumns(frame, x), 24)) << x;
            // No .zt3- intermediate may remain after a HEIC conversion.
            EXPECT_FALSE(holdsIntermediate(folder.path()));
        }
    }

    // A file manager hands over names in whatever bytes they were made with.
    TEST(MediaPreparation, NamesThatAreNotUTF8AreReadByTheirBytes)
    {
        TempFolder folder;
        convertPicture(320, 80, fourColumns, folder / "columns.png");
        convertPicture(320, 80, fourColumns, folder / "columns.jpg");
        writeHeic(folder / "columns.heic", 320, 80, [](int x, int y) {
            const RGB c = fourColumns(x, y);
            return RGBA { c[0], c[1], c[2], 255 };
        }, false);
        writeFile(folder / "columns.gif", gifBytes(16, 8, palette, { { 1, 40 } }));
        // Each source in turn is renamed to the same name with its own extension. The bytes 0xe9
        // and 0xff on their own are not valid UTF-8, so only the raw bytes name the file.
        for (const char* extension : { ".png", ".jpg", ".heic", ".gif" }) {
            SCOPED_TRACE(extension);
            const auto named = folder / (std::string("caf\xe9 \xff") + extension);
            std::filesystem::rename(folder / (std::string("columns") + extension), named);
            prepareMediaFiles(named, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
            const std::string raw = readWholeFile(folder / "frames.bin");
            ASSERT_EQ(raw.size(), 921'600u);
            // The GIF is one green picture; the others show their middle columns.
            const bool gif = std::string_view(extension) == ".gif";
            for (int x : { 5, 155 })
                EXPECT_TRUE(near(channelsOf(rawPixel(raw, 35, x, 40)), gif ? green : middleColumns(35, x), 24)) << x;
        }
    }

    TEST(MediaPreparation, TransparentPartsOfAHeicBecomeBlack)
    {
        TempFolder folder;
        // Left half transparent white, right half opaque green.
        writeHeic(folder / "alpha.heic", 320, 80,
            [](int x, int) { return x < 160 ? RGBA { 255, 255, 255, 0 } : RGBA { 0, 252, 0, 255 }; }, true);
        prepareMediaFiles(folder / "alpha.heic", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        const std::string raw = readWholeFile(folder / "frames.bin");
        // Transparent parts must come out black within 16, and the opaque green within 24, on the
        // first frame.
        for (int x : { 5, 70 })
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, 40)), RGB { 0, 0, 0 }, 16)) << x;
        for (int x : { 90, 155 })
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, 40)), green, 24)) << x;
    }

    // The file that a fake ffmpeg writes to: its last argument without the protocol.
    const std::string lastOutput = "for last in \"$@\"; do :; done\nout=${last#file:}\n";

    TEST(MediaPreparation, FFmpegDecodesEachSourceOnce)
    {
        TempFolder folder;
        // Logs each call's arguments, then lets the real ffmpeg do the work.
        const std::string ffmpeg = fakeFFmpeg(folder,
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/calls.log\"\n"
            "echo === >> \"$(dirname \"$0\")/calls.log\"\n"
            "exec '" + ffmpegPath() + "' \"$@\"\n");
        const auto dir = folder.path().string();
        // Joins arguments the way the script logs them: one per line, then a === line that closes
        // the call.
        const auto lines = [](const std::vector<std::string>& arguments) {
            std::string text;
            for (const auto& argument : arguments)
                text += argument + "\n";
            return text + "===\n";
        };
        // The images at their full size, as RGBA, into memory; the nearest-neighbour
        // framing needs nothing more.
        const std::string plain = "scale=flags=accurate_rnd+full_chroma_int,format=rgba[sharp]";
        // Every run ends with its full-size RGBA result mapped to a PAM image stream written to a
        // /proc/self/fd descriptor. Each caller adds its own options between the -map and the -f.
        const auto outputs = [&](const std::vector<std::string>& each) {
            std::vector<std::string> arguments { "-map", "[sharp]" };
            arguments.insert(arguments.end(), each.begin(), each.end());
            arguments.insert(arguments.end(), { "-f", "image2pipe", "-c:v", "pam", "file:/proc/self/fd/#" });
            return arguments;
        };
        // A still is read as image2pipe and only its first frame is taken. -max_pixels 200000000
        // and a single filter thread appear in every call.
        const auto decodeStill = [&](const std::string& input) {
            std::vector<std::string> arguments { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-max_pixels",
                "200000000", "-f", "image2pipe", "-i", input, "-filter_complex_threads", "1", "-filter_complex",
                "[0:v]" + plain };
            for (const auto& argument : outputs({ "-frames:v", "1", "-an" }))
                arguments.push_back(argument);
            return lines(arguments);
        };
        // Images 0 and 1 are on screen at the 36 moments of the 0.22 s loop; every image
        // also leaves a byte to be counted.
        const auto decodeAnimation = [&](const std::string& input) {
            std::vector<std::string> arguments { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-max_pixels",
                "200000000", "-f", "gif", "-i", input, "-filter_complex_threads", "1", "-filter_complex",
                "[0:v]split[all][each];[all]select=eq(n\\,0)+eq(n\\,1)," + plain
                    + ";[each]crop=1:1:0:0,format=gray[count]" };
            for (const auto& argument : outputs({ "-an", "-fps_mode", "passthrough" }))
                arguments.push_back(argument);
            // The second output, [count], writes one grey byte per image with passthrough timing
            // into a hidden .count file. Its length is the number of images ffmpeg decoded.
            for (const auto& argument : { "-map", "[count]", "-fps_mode", "passthrough", "-f", "rawvideo" })
                arguments.push_back(argument);
            arguments.push_back("file:" + dir + "/.zt3-######.count");
            return lines(arguments);
        };
        // One source of each kind: a still PNG, a two-image GIF whose delays of 2 and 20 give the
        // 0.22 s loop, and an opaque HEIC.
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        writeFile(folder / "clip.gif", gifBytes(8, 8, palette, { { 0, 2 }, { 1, 20 } }));
        writeHeic(folder / "photo.heic", 24, 12, [](int, int) { return RGBA { 0, 0, 255, 255 }; }, false);

        prepareMediaFiles(folder / "still.png", folder / "a.bin", folder / "a.gif", ffmpeg, profile);
        prepareMediaFiles(folder / "clip.gif", folder / "b.bin", folder / "b.gif", ffmpeg, profile);
        prepareMediaFiles(folder / "photo.heic", folder / "c.bin", folder / "c.gif", ffmpeg, profile);

        // One ffmpeg run each; the previews are made from the raw images without it. The
        // source is read through the descriptor that inspection measured.
        const std::string expected = decodeStill("file:/proc/self/fd/#") + decodeAnimation("file:/proc/self/fd/#")
            + decodeStill("file:" + dir + "/.zt3-######.ppm");
        // Temporary names carry six random characters and descriptor numbers vary from run to run,
        // so both are replaced by fixed markers before the log is compared.
        const std::string log = std::regex_replace(
            std::regex_replace(readWholeFile(folder / "calls.log"), std::regex(R"(\.zt3-[A-Za-z0-9]{6}\.)"),
                ".zt3-######."),
            std::regex(R"(/proc/self/fd/\d+)"), "/proc/self/fd/#");
        EXPECT_EQ(log, expected);
        // Besides the sources, only each call's two outputs, the log and the script remain.
        EXPECT_EQ(fileNamesIn(folder.path()),
            (std::vector<std::string> { "a.bin", "a.gif", "b.bin", "b.gif", "c.bin", "c.gif", "calls.log", "clip.gif",
                "fake-ffmpeg", "photo.heic", "still.png" }));
    }

    // An opaque HEIC reaches ffmpeg as a PPM; one with transparent parts as a PAM that keeps
    // its alpha, so that the background can be chosen afterwards. Both stand upright.
    TEST(MediaPreparation, HeicReachesFFmpegUprightWithItsAlphaKept)
    {
        TempFolder folder;
        // Runs the real ffmpeg, then keeps a copy of its input.
        const std::string ffmpeg = fakeFFmpeg(folder,
            "'" + ffmpegPath() + "' \"$@\" || exit $?\nprevious=\nfor a in \"$@\"; do\n"
            "  [ \"$previous\" = -i ] && cp \"${a#file:}\" \"$(dirname \"$0\")/seen\"\n  previous=$a\ndone\n");
        const struct {
            bool alpha;
            std::string header;
        } cases[] = {
            { true, "P7\nWIDTH 12\nHEIGHT 24\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" },
            { false, "P6\n12 24\n255\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.header);
            // Stored 24 x 12 with its left half transparent red; shown turned clockwise,
            // 12 x 24 with its top half so.
            writeHeic(folder / "photo.heic", 24, 12,
                [](int x, int) { return x < 12 ? RGBA { 250, 0, 0, 0 } : RGBA { 250, 250, 250, 255 }; }, c.alpha,
                heif_orientation_rotate_90_cw);
            prepareMediaFiles(folder / "photo.heic", folder / "a.bin", folder / "a.gif", ffmpeg, profile);
            const std::string netpbm = readWholeFile(folder / "seen");
            const std::size_t channels = c.alpha ? 4 : 3;
            // Header plus 24 x 12 = 288 pixels: 1152 bytes of samples for the PAM and 864 for the
            // PPM, leaving room for no trailing bytes.
            ASSERT_EQ(netpbm.size(), c.header.size() + 24 * 12 * channels);
            EXPECT_EQ(netpbm.substr(0, c.header.size()), c.header);
            const auto pixel = [&](int x, int y) {
                // Row-major with rows 12 pixels wide, the width of the turned picture.
                const std::size_t at = c.header.size() + static_cast<std::size_t>(y * 12 + x) * channels;
                return std::vector<int>(netpbm.begin() + static_cast<long>(at),
                    netpbm.begin() + static_cast<long>(at + channels));
            };
            // The vector holds chars widened to int, which can be negative. Casting back to
            // unsigned char restores 0..255 before the difference, which may be at most 12.
            const auto close = [](const std::vector<int>& actual, const std::vector<int>& expected) {
                for (std::size_t i = 0; i < expected.size(); ++i)
                    if (std::abs(static_cast<unsigned char>(actual[i]) - expected[i]) > 12)
                        return false;
                return true;
            };
            // Pixel (6, 2) lies in the top half, which the turn fills with the stored left half:
            // red with its colour kept and, in the PAM, an alpha of 0 rather than a colour
            // composited over a background. Pixel (6, 21) in the bottom half is the opaque
            // near-white.
            EXPECT_TRUE(close(pixel(6, 2), c.alpha ? std::vector<int> { 250, 0, 0, 0 } : std::vector<int> { 250, 0, 0 }));
            EXPECT_TRUE(close(pixel(6, 21), c.alpha ? std::vector<int> { 250, 250, 250, 255 }
                                                    : std::vector<int> { 250, 250, 250 }));
        }
    }

    TEST(MediaPreparation, FFmpegFailuresKeepTheRawPathAndLeaveNoIntermediate)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        writeFile(folder / "clip.gif", gifBytes(8, 8, palette, { { 0, 10 }, { 1, 10 } }));
        const struct {
            const char* source;
            std::string script;
            std::string message;
        } cases[] = {
            // Leaves a partial RGB24 behind and fails with its own text.
            // ffmpeg's own words go to the log, never into the message.
            { "still.png", lastOutput + "head -c 1000 /dev/zero > \"$out\"\necho 'bad things' >&2\nexit 1\n",
                "无法解码这个文件：它可能已损坏，或使用了不支持的编码。" },
            // Bytes that are no picture.
            { "still.png", lastOutput + "head -c 100 /dev/zero > \"$out\"\n", "无法解码这张图片。" },
            // Not one image decoded, though ffmpeg says all went well.
            { "still.png", "exit 0\n", "无法解码这张图片。" },
            { "clip.gif", "exit 0\n", "无法解码这张图片。" },
            // ffmpeg and our own GIF reader disagree on the number of images (one byte
            // each in the last output).
            { "clip.gif", lastOutput + "printf abc > \"$out\"\n",
                "GIF 文件已部分损坏：FFmpeg 解码出 3 帧，而文件中有 2 帧。请用图像编辑器打开这个 GIF 并重新保存，再用新文件试一次。" },
        };
        // Before each case frames.bin holds known text. After the failure it must hold the same
        // text, and the folder only the two sources, the script and frames.bin, so neither a
        // preview nor an intermediate is left.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            writeFile(folder / "frames.bin", "what was there before");
            // Every case rewrites the same fake-ffmpeg path, so the folder listing stays the same
            // from case to case.
            const std::string ffmpeg = fakeFFmpeg(folder, c.script);
            EXPECT_EQ(preparationError([&] {
                prepareMediaFiles(folder / c.source, folder / "frames.bin", folder / "preview.gif", ffmpeg, profile);
            }),
                c.message);
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "what was there before");
            EXPECT_EQ(fileNamesIn(folder.path()),
                (std::vector<std::string> { "clip.gif", "fake-ffmpeg", "frames.bin", "still.png" }));
        }
    }

    // A PNG whose headers are whole but whose pixel data is not: inspection passes it,
    // ffmpeg fails, and the user reads what that means rather than ffmpeg's words.
    TEST(MediaPreparation, RealFFmpegFailureSaysTheFileCannotBeDecoded)
    {
        TempFolder folder;
        convertPicture(64, 32, [](int x, int y) { return RGB { static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 8), 7 }; },
            folder / "whole.png");
        std::string png = readWholeFile(folder / "whole.png");
        // The first IDAT is the type of the image-data chunk. The 12 bytes after it begin its zlib
        // stream, so every header stays whole while the pixel data cannot be inflated.
        const std::size_t data = png.find("IDAT");
        ASSERT_NE(data, std::string::npos);
        png.replace(data + 4, 12, std::string(12, '\xff')); // the zlib stream's start
        writeFile(folder / "bad-data.png", png);
        writeFile(folder / "frames.bin", "old");
        const std::string message = preparationError([&] {
            prepareMediaFiles(folder / "bad-data.png", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        });
        EXPECT_EQ(message, "无法解码这个文件：它可能已损坏，或使用了不支持的编码。");
        // The earlier frames.bin survives, and no preview or intermediate is added.
        EXPECT_EQ(readWholeFile(folder / "frames.bin"), "old");
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "bad-data.png", "frames.bin", "whole.png" }));
    }

    // Outputs are checked before any work, and replaced all together or not at all: a
    // preview that cannot be written leaves the earlier raw image byte for byte.
    TEST(MediaPreparation, AnOutputThatCannotBeWrittenLeavesEveryEarlierFileAsItWas)
    {
        TempFolder folder;
        convertPicture(320, 80, fourColumns, folder / "columns.png");
        std::filesystem::create_directory(folder / "turned.gif");
        writeFile(folder / "preview.gif", "old preview");
        const struct {
            const char* name;
            std::filesystem::path preview;
            std::map<OrientationCompensation, std::filesystem::path> turned;
            std::errc error;
        } cases[] = {
            { "missing preview folder", folder / "missing-folder" / "preview.gif", {}, std::errc::no_such_file_or_directory },
            { "turned preview is a folder", folder / "preview.gif",
                { { OrientationCompensation::rotate180, folder / "turned.gif" } }, std::errc::is_a_directory },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "frames.bin", "old");
            try {
                prepareMediaFiles(folder / "columns.png", folder / "frames.bin", c.preview, ffmpegPath(), profile, c.turned);
                ADD_FAILURE() << "no error";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code(), std::make_error_code(c.error)) << error.what();
            }
            // In both cases the raw file, the main preview and the directory in the way are
            // unchanged. In the second case the preview path itself was writable, so its old text
            // shows that nothing was replaced before the turned preview failed.
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "old");
            EXPECT_EQ(readWholeFile(folder / "preview.gif"), "old preview");
            EXPECT_TRUE(std::filesystem::is_directory(folder / "turned.gif"));
            EXPECT_EQ(fileNamesIn(folder.path()),
                (std::vector<std::string> { "columns.png", "frames.bin", "preview.gif", "turned.gif" }));
        }
    }

    TEST(MediaPreparation, RawPathThatCannotBeWrittenIsAPlatformError)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        std::filesystem::create_directory(folder / "frames.bin");
        // A directory where the raw file should go raises system_error. The directory stays, and
        // the preview p.gif is not written either.
        EXPECT_THROW(
            prepareMediaFiles(folder / "still.png", folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile),
            std::system_error);
        EXPECT_TRUE(std::filesystem::is_directory(folder / "frames.bin"));
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "frames.bin", "still.png" }));
    }

    TEST(MediaPreparation, MissingFFmpegIsTheLaunchError)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        // A path with nothing behind it fails the launch with system_error, and nothing is
        // created, not even frames.bin.
        EXPECT_THROW(prepareMediaFiles(folder / "still.png", folder / "frames.bin", folder / "p.gif",
                         (folder / "no-ffmpeg").string(), profile),
            std::system_error);
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "still.png" }));
    }

    TEST(MediaPreparation, BadSourcesFailClearlyAndWriteNothing)
    {
        TempFolder folder;
        std::filesystem::create_directory(folder / "folder.gif");
        const std::string gif = gifBytes(8, 8, palette, { { 0, 10 }, { 1, 10 } });
        writeFile(folder / "text.png", "not a picture\n");
        writeFile(folder / "empty.gif", "");
        writeFile(folder / "cut.gif", gif.substr(0, 13 + 768 + 30));
        writeHeic(folder / "whole.heic", 64, 32, [](int, int) { return RGBA { 1, 2, 3, 255 }; }, false);
        const std::string heic = readWholeFile(folder / "whole.heic");
        writeFile(folder / "cut.heic", heic.substr(0, heic.size() - 200));
        convertPicture(64, 32, [](int, int) { return red; }, folder / "whole.png");
        const std::string png = readWholeFile(folder / "whole.png");
        writeFile(folder / "cut-header.png", png.substr(0, 40));
        writeFile(folder / "cut.png", png.substr(0, png.size() - 30));
        std::string huge = png;
        // The same patch as in the inspection test: 900,000,000 pixels, over the limit of
        // 100,000,000.
        patchPngSize(huge, 30000, 30000);
        writeFile(folder / "huge.png", huge);
        std::string badCode = gif;
        badCode[13 + 768 + 19 + 8 + 10] = 12; // first image's LZW code size
        writeFile(folder / "bad-code.gif", badCode);
        const struct {
            const char* name;
            const char* message;
        } cases[] = {
            { "text.png", "文件中没有可用图像。" },
            { "empty.gif", "文件中没有可用图像。" },
            { "folder.gif", "无法读取这个文件。" },
            { "missing.png", "无法读取这个文件。" },
            { "cut.gif", "文件中没有可用图像。" },
            { "cut.heic", "文件中没有可用图像。" },
            // The chunk walk finds the cut before any library reads the file.
            { "cut-header.png", "图片文件已损坏，无法读取。" },
            { "cut.png", "图片文件已损坏，无法读取。" },
            // Refused before anything is decoded.
            { "huge.png", "图片尺寸过大：30000×30000 像素，上限为 100000000 像素。" },
            { "bad-code.gif", "文件中没有可用图像。" },
        };
        for (const auto& c : cases) {
            // frames.bin is reset to "old" before each case. Every case must leave it so, create
            // no p.gif and leave no intermediate.
            writeFile(folder / "frames.bin", "old");
            const std::string message = preparationError([&] {
                prepareMediaFiles(folder / c.name, folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile);
            });
            // A message that ends in a line break is followed by ffmpeg's own words.
            if (std::string_view(c.message).ends_with("\n"))
                EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
            else
                EXPECT_EQ(message, c.message) << c.name;
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "old");
            EXPECT_FALSE(std::filesystem::exists(folder / "p.gif"));
            EXPECT_FALSE(holdsIntermediate(folder.path()));
        }
    }

    TEST(MediaPreparation, OnePixelPictureFillsTheScreen)
    {
        TempFolder folder;
        convertPicture(1, 1, [](int, int) { return yellow; }, folder / "dot.png");
        // A 1 x 1 source is scaled up to cover the whole screen. Every pixel of all 36 frames must
        // be exactly yellow, while the reported width stays the source's 1.
        const PictureInfo info
            = prepareMediaFiles(folder / "dot.png", folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile);
        EXPECT_EQ(info.size.width, 1);
        expectFrames(readWholeFile(folder / "frames.bin"), [](int, int) { return yellow; }, 0);
    }

    TEST(MediaPreparation, UnusualNamesReachFFmpegAsFiles)
    {
        TempFolder folder;
        const auto previousFolder = std::filesystem::current_path();
        // The working directory is changed so that the paths are relative. Names that ffmpeg could
        // take as an option (-leading), a protocol (http:x) or a sequence pattern (50%) must still
        // be read and written as plain files.
        std::filesystem::current_path(folder.path());
        for (const std::string name : { "with space", "quote\"s'", "-leading", "动画 文件", "http:x", "50%" }) {
            SCOPED_TRACE(name);
            writeFile(name + ".gif", gifBytes(16, 8, palette, { { 1, 10 }, { 2, 10 } }));
            // Relative paths, as a user types them.
            const PictureInfo info = prepareMediaFiles(name + ".gif", name + ".bin", name + ".preview.gif", ffmpegPath(), profile);
            EXPECT_EQ(info.frameCount, 2);
            EXPECT_EQ(std::filesystem::file_size(name + ".bin"), 921'600u);
            // The preview must hold all 36 frames, counted by inspecting it.
            EXPECT_EQ(inspectMedia(name + ".preview.gif").frameCount, 36);
            EXPECT_FALSE(holdsIntermediate(folder.path()));
        }
        // Restores the working directory so that later tests see the original one.
        std::filesystem::current_path(previousFolder);
    }

    // Every image of a GIF as ffmpeg shows it, as RGB24, one after the other.
    std::string decodedGifFrames(const std::filesystem::path& gif)
    {
        // The decoded frames go to a sibling file whose extension becomes frames.rgb24; out%d.gif
        // gives out%d.frames.rgb24. The file is removed again so that folder listings stay as the
        // tests expect. Passthrough keeps one output frame per GIF image.
        const auto out = std::filesystem::path(gif).replace_extension("frames.rgb24");
        runFFmpeg({ "-f", "gif", "-i", "file:" + gif.string(), "-fps_mode", "passthrough", "-pix_fmt", "rgb24", "-f", "rawvideo", out.string() });
        std::string frames = readWholeFile(out);
        std::filesystem::remove(out);
        return frames;
    }

    // A wrapper around the real ffmpeg, given the shell lines that run after it.
    std::string ffmpegFollowedBy(const TempFolder& folder, const std::string& after)
    {
        // Exits with ffmpeg's own status when it fails; otherwise it runs `after`, which can then
        // change what ffmpeg wrote.
        return fakeFFmpeg(folder, "'" + ffmpegPath() + "' \"$@\" || exit $?\n" + after);
    }

    // The working pictures are read back picture by picture, each header checked before
    // its pixels are read: whatever ffmpeg left that is not exactly the pictures asked for
    // is refused, and nothing is written.
    TEST(MediaPreparation, WorkingPicturesThatDoNotReadBackAreRefused)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        // Sets pam to the last argument ending in .pam, without its file: prefix; that is the
        // working picture ffmpeg has just written.
        const std::string findPam = "for a in \"$@\"; do case $a in *.pam) pam=${a#file:};; esac; done\n";
        const struct {
            const char* name;
            std::string change;
        } cases[] = {
            { "pixels cut short", "truncate -s -1 \"$pam\"\n" },
            { "another header", "printf P6 | dd of=\"$pam\" conv=notrunc 2>/dev/null\n" },
            { "a second picture", "cat \"$pam\" > \"$pam.copy\"\ncat \"$pam.copy\" >> \"$pam\"\nrm \"$pam.copy\"\n" },
            { "no picture", ": > \"$pam\"\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "frames.bin", "what was there before");
            const std::string ffmpeg = ffmpegFollowedBy(folder, findPam + c.change);
            EXPECT_EQ(preparationError([&] {
                // With smooth scaling, the working picture is a .pam file named on ffmpeg's
                // command line, which lets the script change it once ffmpeg has finished.
                prepareFramedMedia(folder / "still.png", folder / "frames.bin", folder / "preview.gif", ffmpeg,
                    profile, {}, Framing { .scale = ScaleFilter::smooth });
            }),
                "无法解码这张图片。");
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "what was there before");
            EXPECT_FALSE(holdsIntermediate(folder.path()));
        }
    }

    TEST(MediaPreparation, UndecodablePicturesEndWithAClearMessage)
    {
        TempFolder folder;
        // A GIF of one 1x1 image; `left` and `top` place it on a screen of the given size.
        const auto oneImageGif = [](std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint8_t left) {
            const auto le = [](std::uint16_t value) {
                return std::string { static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) };
            };
            return "GIF89a" + le(screenWidth) + le(screenHeight) + std::string("\x80\0\0", 3)
                + std::string("\0\0\0\xff\xff\xff", 6) + std::string("\x21\xf9\x04\0\x0a\0\0\0", 8) + "\x2c"
                + le(left) + le(left) + le(1) + le(1) + std::string("\0\x02\x02\x44\x01\0\x3b", 7);
        };
        // The only image sits at (10, 10) on a 1 x 1 screen, wholly outside it. The second GIF
        // claims a 65535 x 65535 screen for its 1 x 1 image.
        writeFile(folder / "outside.gif", oneImageGif(1, 1, 10));
        writeFile(folder / "huge-screen.gif", oneImageGif(65535, 65535, 0));
        convertPicture(64, 32, [](int, int) { return red; }, folder / "small.jpg");
        std::string jpeg = readWholeFile(folder / "small.jpg");
        // The first 0xFF 0xC0 marker starts a baseline frame header. After its two-byte length and
        // one-byte precision, offset 5 holds the height and then the width, two bytes each,
        // big-endian.
        const std::size_t frameHeader = jpeg.find("\xff\xc0");
        ASSERT_NE(frameHeader, std::string::npos);
        jpeg.replace(frameHeader + 5, 4, "\x40\x10\x40\x10"); // 16400 x 16400
        writeFile(folder / "huge.jpg", jpeg);
        // Three frames of an animated WebP, a kind of file that is refused outright.
        runFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=64x32:rate=5", "-frames:v", "3", "-c:v", "libwebp_anim",
            (folder / "animated.webp").string() });

        // What each is refused with; the GIF whose only image lies off its screen reaches
        // ffmpeg, which decodes nothing from it.
        const std::map<std::string, std::vector<std::string>> expected {
            { "outside.gif", { "无法解码这个文件：它可能已损坏，或使用了不支持的编码。", "无法解码这张图片。" } },
            { "huge-screen.gif", { "图片尺寸过大：65535×65535 像素" } },
            { "huge.jpg", { "图片尺寸过大：16400×16400 像素" } },
            { "animated.webp", { "不支持动画 WebP 图片，请先将它转换为 GIF。" } },
        };
        for (const auto& [name, prefixes] : expected) {
            SCOPED_TRACE(name);
            writeFile(folder / "frames.bin", "old");
            const std::string message = preparationError([&] {
                prepareMediaFiles(folder / name, folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile);
            });
            // Prefixes are compared because the size messages go on after the size. outside.gif
            // may end with either of its two messages.
            EXPECT_TRUE(std::any_of(prefixes.begin(), prefixes.end(),
                [&](const std::string& prefix) { return message.starts_with(prefix); }))
                << message;
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "old");
            EXPECT_FALSE(std::filesystem::exists(folder / "p.gif"));
            EXPECT_FALSE(holdsIntermediate(folder.path()));
        }
    }

    TEST(MediaPreparation, PercentInANameNeverReadsAnotherFile)
    {
        TempFolder folder;
        // What an image-sequence pattern would read instead.
        convertPicture(32, 16, [](int, int) { return red; }, folder / "pic1.png");
        // Each %d name sits beside the file a %d pattern would resolve to with 1: pic1.png is red,
        // and clip1.gif uses colour 0, also red. The %d files themselves are green, so a red frame
        // or preview would show that the other file was read.
        writeFile(folder / "clip1.gif", gifBytes(16, 8, palette, { { 0, 10 }, { 0, 10 } }));
        convertPicture(32, 16, [](int, int) { return green; }, folder / "green.png");
        std::filesystem::rename(folder / "green.png", folder / "pic%d.png");
        writeFile(folder / "clip%d.gif", gifBytes(16, 8, palette, { { 1, 10 }, { 1, 10 } }));
        for (const char* name : { "pic%d.png", "clip%d.gif" }) {
            SCOPED_TRACE(name);
            prepareMediaFiles(folder / name, folder / "out%d.bin", folder / "out%d.gif", ffmpegPath(), profile);
            expectFrames(readWholeFile(folder / "out%d.bin"), [](int, int) { return green; }, 0);
            const std::string preview = decodedGifFrames(folder / "out%d.gif");
            // 36 frames of 160 x 80 pixels at three bytes each: 1,382,400 bytes.
            ASSERT_EQ(preview.size(), 36u * 160 * 80 * 3);
            EXPECT_TRUE(near({ static_cast<unsigned char>(preview[0]), static_cast<unsigned char>(preview[1]),
                                 static_cast<unsigned char>(preview[2]) },
                green, 40));
        }
        // Only the sources and the %d outputs exist; no out1 file was made by a pattern.
        EXPECT_EQ(fileNamesIn(folder.path()),
            (std::vector<std::string> { "clip%d.gif", "clip1.gif", "out%d.bin", "out%d.gif", "pic%d.png", "pic1.png" }));
    }

    TEST(MediaPreparation, StandardInputIsLeftUnread)
    {
        TempFolder folder;
        convertPicture(32, 16, [](int, int) { return red; }, folder / "still.png");
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // Eleven bytes wait in a pipe that replaces standard input for the call.
        // prepareMediaFiles, and any process it starts, inherit that pipe.
        ASSERT_EQ(::write(pipeEnds[1], "typed ahead", 11), 11);
        // The real standard input is kept in a duplicate and restored after the call.
        const int savedInput = ::dup(STDIN_FILENO);
        ::dup2(pipeEnds[0], STDIN_FILENO);
        prepareMediaFiles(folder / "still.png", folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile);
        ::dup2(savedInput, STDIN_FILENO);
        ::close(savedInput);
        ::close(pipeEnds[1]);
        // The write end was closed first, so if the pipe had been drained, read would return 0
        // rather than block.
        char left[32] {};
        // All 11 bytes are still there, so nothing read from standard input.
        EXPECT_EQ(::read(pipeEnds[0], left, sizeof left), 11);
        EXPECT_STREQ(left, "typed ahead");
        ::close(pipeEnds[0]);
    }

    TEST(MediaPreparation, LongestFileNamesWork)
    {
        TempFolder folder;
        convertPicture(32, 16, [](int, int) { return blue; }, folder / "still.png");
        // 251 characters plus a four-character extension make 255, the usual longest file name
        // that Linux file systems allow.
        const std::string raw = std::string(251, 'r') + ".bin";
        const std::string preview = std::string(251, 'p') + ".gif";
        prepareMediaFiles(folder / "still.png", folder / raw, folder / preview, ffmpegPath(), profile);
        expectFrames(readWholeFile(folder / raw), [](int, int) { return blue; }, 0);
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { preview, raw, "still.png" }));
    }

    // Each RGB565 value as 8-bit channels whose low bits repeat the high ones.
    std::string widenedByBitReplication(const std::string& raw)
    {
        std::string rgb24;
        for (std::size_t at = 0; at < raw.size(); at += 2) {
            // Raw values are two bytes, the high byte first, as rawPixel reads them.
            const unsigned value = static_cast<unsigned char>(raw[at]) << 8 | static_cast<unsigned char>(raw[at + 1]);
            const unsigned red = value >> 11, green = (value >> 5) & 63, blue = value & 31;
            // Repeating the top bits in the low ones maps full scale to 255: red 31 gives 31 << 3
            // | 31 >> 2 = 248 | 7 = 255, and green 63 gives 252 | 3 = 255. channelsOf leaves these
            // at 248 and 252.
            rgb24 += static_cast<char>(red << 3 | red >> 2);
            rgb24 += static_cast<char>(green << 2 | green >> 4);
            rgb24 += static_cast<char>(blue << 3 | blue >> 2);
        }
        return rgb24;
    }

    // A source named by its file name, whose extension sets the format ffmpeg writes, and the
    // ffmpeg call that makes it.
    struct PreviewSource {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    void PrintTo(const PreviewSource& value, std::ostream* out) { *out << value.name; }

    class GadgetPreview : public ::testing::TestWithParam<PreviewSource> { };

    // Each preview shows the raw image's RGB565 pixels widened by bit replication, the
    // turned ones the turned image: exactly where a frame has at most 256 colours, and
    // close where a palette of 256 must stand in for more.
    TEST_P(GadgetPreview, EveryFrameShowsTheExpandedRawPixels)
    {
        TempFolder folder;
        const auto source = folder / GetParam().name;
        GetParam().make(source);
        std::map<OrientationCompensation, std::filesystem::path> turned;
        // Every orientation other than normal gets its own turned preview, named by
        // number(orientation). Normal is added to the map only after the call, so the loop below
        // checks the main preview with the same code.
        for (const auto orientation : allOrientations)
            if (orientation != OrientationCompensation::normal)
                turned[orientation] = folder / ("turned-" + std::to_string(number(orientation)) + ".gif");
        prepareMediaFiles(source, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile, turned);
        turned[OrientationCompensation::normal] = folder / "preview.gif";
        const std::string raw = readWholeFile(folder / "frames.bin");

        bool someFrameHasMoreColours = false;
        for (const auto& [orientation, path] : turned) {
            SCOPED_TRACE(path.filename().string());
            std::string turnedRaw;
            // The expected frames of each preview are the raw frames turned in memory the same
            // way, then widened.
            transformRGB565InMemory(raw, turnedRaw, orientation, profile);
            const std::string expected = widenedByBitReplication(turnedRaw);
            const std::string shown = decodedGifFrames(path);
            // Both are 36 frames of 160 x 80 RGB24, so the sizes must match before any
            // byte-for-byte comparison.
            ASSERT_EQ(shown.size(), expected.size());
            constexpr std::size_t frameBytes = 160 * 80 * 3;
            for (std::size_t frame = 0; frame < 36; ++frame) {
                // The distinct expected colours of this frame, as three-byte views into expected.
                std::set<std::string_view> colours;
                long long total = 0;
                int largest = 0;
                for (std::size_t at = frame * frameBytes; at < (frame + 1) * frameBytes; at += 3) {
                    colours.insert(std::string_view(expected).substr(at, 3));
                    for (std::size_t channel = 0; channel < 3; ++channel) {
                        const int error = std::abs(static_cast<unsigned char>(shown[at + channel])
                            - static_cast<unsigned char>(expected[at + channel]));
                        total += error;
                        largest = std::max(largest, error);
                    }
                }
                // A frame of at most 256 colours fits one GIF palette and must come out exactly.
                // One with more colours may differ, but by at most 32 in any channel and by 3 on
                // average over its bytes.
                someFrameHasMoreColours = someFrameHasMoreColours || colours.size() > 256;
                if (colours.size() <= 256) {
                    EXPECT_EQ(largest, 0) << "frame " << frame << " of " << colours.size() << " colours";
                }
                EXPECT_LE(static_cast<double>(total) / static_cast<double>(frameBytes), 3.0) << "frame " << frame;
                EXPECT_LE(largest, 32) << "frame " << frame;
            }
        }
        // The photo must hold the quantiser to its bounds, the others to exactness.
        EXPECT_EQ(someFrameHasMoreColours, std::string_view(GetParam().name) == "pattern.jpg");
    }

    // Test names drop the extension, since gtest names may hold only letters, digits and
    // underscores.
    INSTANTIATE_TEST_SUITE_P(MediaPreparation, GadgetPreview,
        ::testing::Values(
            // A smooth gradient, blue to sand to magenta.
            PreviewSource { "gradient.png",
                [](const std::filesystem::path& target) {
                    // -update 1 makes ffmpeg write one picture to a plain file name rather than a
                    // numbered sequence.
                    runFFmpeg({ "-f", "lavfi", "-i",
                        "gradients=s=640x320:c0=blue:c1=0xE0C890:c2=magenta:nb_colors=3:x0=0:y0=0:x1=640:y1=320",
                        "-frames:v", "1", "-update", "1", target.string() });
                } },
            // A test-pattern photo, with more than 256 colours in 160x80 once JPEG has coded it.
            PreviewSource { "pattern.jpg",
                [](const std::filesystem::path& target) {
                    runFFmpeg({ "-f", "lavfi", "-i", "testsrc2=size=1280x960", "-frames:v", "1", "-q:v", "5",
                        "-update", "1", target.string() });
                } },
            // An animated gradient, each image with a palette of its own.
            PreviewSource { "moving.gif",
                [](const std::filesystem::path& target) {
                    runFFmpeg({ "-f", "lavfi", "-i", "gradients=s=320x160:speed=0.05:rate=10:n=3", "-frames:v", "12",
                        "-filter_complex",
                        "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1", target.string() });
                } }),
        [](const auto& info) { return std::filesystem::path(info.param.name).stem().string(); });

} // namespace
} // namespace zt3
