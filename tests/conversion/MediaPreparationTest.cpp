#include "MediaFixtures.h"

#include "core/AppError.h"
#include "core/FileIO.h"
#include "conversion/Inspection.h"
#include "conversion/Preparation.h"
#include "core/ScreenProfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace zt3 {
namespace {

    using namespace test;

    const ScreenProfile& profile = ScreenProfile::st7735_096;

    // Colours that RGB565 holds exactly, so that they come back unchanged.
    const RGB red { 248, 0, 0 }, green { 0, 252, 0 }, blue { 0, 0, 248 }, yellow { 248, 252, 0 };
    const std::vector<RGB> palette { red, green, blue, yellow };

    RGB fourColumns(int x, int)
    {
        return palette[static_cast<std::size_t>(x / 80)];
    }

    std::string preparationError(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const AppError& error) {
            return error.message();
        }
        return "(no error)";
    }

    // Every pixel of every frame is `expected(frame, x)`, within `tolerance` per channel.
    void expectFrames(const std::string& raw, const std::function<RGB(int, int)>& expected, int tolerance)
    {
        ASSERT_EQ(raw.size(), 921'600u);
        int mismatches = 0;
        for (int frame = 0; frame < profile.frameCount; ++frame)
            for (int y = 0; y < profile.height; ++y)
                for (int x = 0; x < profile.width; ++x) {
                    const RGB actual = channelsOf(rawPixel(raw, frame, x, y));
                    if (!near(actual, expected(frame, x), tolerance) && ++mismatches <= 5)
                        ADD_FAILURE() << "frame " << frame << " (" << x << ", " << y << "): " << int { actual[0] }
                                      << "," << int { actual[1] } << "," << int { actual[2] };
                }
        EXPECT_EQ(mismatches, 0);
    }

    RGB middleColumns(int, int x)
    {
        return x < 80 ? green : blue;
    }

    // A fake ffmpeg: a shell script given by its body.
    std::string fakeFFmpeg(const TempFolder& folder, const std::string& body)
    {
        const auto path = folder / "fake-ffmpeg";
        writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    TEST(MediaPreparation, StillOfFourColumnsKeepsTheTwoMiddleOnesInAllFrames)
    {
        TempFolder folder;
        convertPicture(320, 80, fourColumns, folder / "columns.png");
        const GIFInfo info = prepareMediaFiles(
            folder / "columns.png", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
        EXPECT_EQ(info.frameCount, 1);
        EXPECT_EQ(info.duration, 3.6);
        EXPECT_FALSE(info.isAnimated);
        EXPECT_EQ(info.size.width, 320);
        EXPECT_EQ(info.size.height, 80);
        expectFrames(readWholeFile(folder / "frames.bin"), middleColumns, 0);
        const GIFInfo preview = inspectMedia(folder / "preview.gif");
        EXPECT_EQ(preview.frameCount, 36);
        EXPECT_EQ(preview.size.width, 160);
        EXPECT_EQ(preview.size.height, 80);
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
        for (int frame : { 0, 35 })
            for (int x : { 0, 159 }) {
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 0)), green);
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 39)), green);
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 40)), blue);
                EXPECT_EQ(channelsOf(rawPixel(raw, frame, x, 79)), blue);
            }
    }

    TEST(MediaPreparation, AnimatedGifIsSampledAtThirtySixMomentsOfOneLoop)
    {
        TempFolder folder;
        const struct {
            std::vector<GifFrame> frames;
            double period;
        } cases[] = {
            // 1.2 s at 30 frames a second: frame k shows the picture on screen at k / 30 s.
            { { { 0, 10 }, { 1, 20 }, { 2, 30 }, { 3, 60 } }, 1.2 },
            // 0.22 s at 163.636... frames a second.
            { { { 0, 2 }, { 1, 20 } }, 0.22 },
            // Zero and missing delays count a tenth each: 0.1 + 0.1 + 0.2 s.
            { { { 0, 0 }, { 1, std::nullopt }, { 2, 20 } }, 0.4 },
        };
        for (const auto& c : cases) {
            writeFile(folder / "clip.gif", gifBytes(32, 16, palette, c.frames));
            const GIFInfo info = prepareMediaFiles(
                folder / "clip.gif", folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
            EXPECT_TRUE(info.isAnimated);
            EXPECT_DOUBLE_EQ(info.duration, c.period);
            EXPECT_EQ(info.frameCount, static_cast<std::int64_t>(c.frames.size()));
            std::vector<double> starts;
            double start = 0;
            for (const auto& frame : c.frames) {
                starts.push_back(start);
                start += frame.delay.value_or(0) >= 1 ? *frame.delay / 100.0 : 0.1;
            }
            // ffmpeg's fps filter moves each frame's start to the nearest sample moment.
            const auto shownAt = [&](int sample) {
                std::size_t index = 0;
                while (index + 1 < starts.size() && std::lround(starts[index + 1] * 36 / c.period) <= sample)
                    ++index;
                return palette[c.frames[index].colourIndex];
            };
            // Where the next loop begins is ffmpeg's own: 5.1 starts it before the last
            // frame's delay has fully passed. Every moment up to the last frame's start,
            // and the first moment in the last frame, must show the frame on screen then.
            SCOPED_TRACE(c.period);
            const std::string raw = readWholeFile(folder / "frames.bin");
            bool lastFrameSeen = false;
            for (int sample = 0; sample < 36 && !lastFrameSeen; ++sample) {
                lastFrameSeen = std::lround(starts.back() * 36 / c.period) <= sample;
                for (int x : { 0, 80, 159 })
                    EXPECT_EQ(channelsOf(rawPixel(raw, sample, x, 40)), shownAt(sample)) << sample;
            }
            EXPECT_TRUE(lastFrameSeen);
        }
    }

    TEST(MediaPreparation, SingleImageGifIsAStill)
    {
        TempFolder folder;
        writeFile(folder / "one.gif", gifBytes(16, 8, palette, { { 3, 40 } }));
        const GIFInfo info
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
            const GIFInfo info
                = prepareMediaFiles(folder / name, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
            EXPECT_EQ(info.frameCount, 1);
            EXPECT_EQ(info.duration, 3.6);
            const std::string raw = readWholeFile(folder / "frames.bin");
            for (int frame : { 0, 35 })
                for (int x : { 5, 70, 90, 155 })
                    EXPECT_TRUE(near(channelsOf(rawPixel(raw, frame, x, 40)), middleColumns(frame, x), 24)) << x;
            EXPECT_FALSE(std::filesystem::exists(folder / "frames.source.ppm"));
            EXPECT_FALSE(std::filesystem::exists(folder / "frames.rgb24"));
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
        for (int x : { 5, 70 })
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, 40)), RGB { 0, 0, 0 }, 16)) << x;
        for (int x : { 90, 155 })
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, 40)), green, 24)) << x;
    }

    TEST(MediaPreparation, FFmpegIsCalledWithTheExactArguments)
    {
        TempFolder folder;
        // Logs each call's arguments, then writes a right-sized output to the last one.
        const std::string ffmpeg = fakeFFmpeg(folder,
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/calls.log\"\n"
            "echo === >> \"$(dirname \"$0\")/calls.log\"\n"
            "for last in \"$@\"; do :; done\n"
            "head -c 1382400 /dev/zero > \"$last\"\n");
        const auto dir = folder.path().string();
        const std::string stillGraph = "[0:v]fps=10.000000000,scale=160:80:force_original_aspect_ratio=increase:"
                                       "flags=neighbor:sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24[out]";
        const std::string gifGraph = "[0:v]fps=163.636363636,scale=160:80:force_original_aspect_ratio=increase:"
                                     "flags=neighbor:sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24[out]";
        const auto calls = [&](const std::vector<std::string>& input, const std::string& graph, const std::string& raw,
                               const std::string& preview) {
            std::string text;
            const std::vector<std::string> head { "-hide_banner", "-loglevel", "error", "-y" };
            const std::vector<std::string> tail { "-filter_complex", graph, "-map", "[out]", "-frames:v", "36", "-an" };
            for (const auto& last : { std::vector<std::string> { "-pix_fmt", "rgb24", "-f", "rawvideo",
                                          std::filesystem::path(raw).replace_extension("rgb24").string() },
                     std::vector<std::string> { "-loop", "0", preview } }) {
                for (const auto* part : { &head, &input, &tail, &last })
                    for (const auto& argument : *part)
                        text += argument + "\n";
                text += "===\n";
            }
            return text;
        };

        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        writeFile(folder / "clip.gif", gifBytes(8, 8, palette, { { 0, 2 }, { 1, 20 } }));
        writeHeic(folder / "photo.heic", 24, 12, [](int, int) { return RGBA { 0, 0, 255, 255 }; }, false);

        const GIFInfo still = prepareMediaFiles(folder / "still.png", folder / "a.bin", folder / "a.gif", ffmpeg, profile);
        EXPECT_EQ(still.duration, 3.6);
        const GIFInfo clip = prepareMediaFiles(folder / "clip.gif", folder / "b.bin", folder / "b.gif", ffmpeg, profile);
        EXPECT_DOUBLE_EQ(clip.duration, 0.22);
        prepareMediaFiles(folder / "photo.heic", folder / "c.raw.bin", folder / "c.gif", ffmpeg, profile);

        const std::string expected
            = calls({ "-loop", "1", "-framerate", "10.000000000", "-i", dir + "/still.png" }, stillGraph, dir + "/a.bin",
                  dir + "/a.gif")
            + calls({ "-stream_loop", "-1", "-i", dir + "/clip.gif" }, gifGraph, dir + "/b.bin", dir + "/b.gif")
            + calls({ "-loop", "1", "-framerate", "10.000000000", "-i", dir + "/c.raw.source.ppm" }, stillGraph,
                dir + "/c.raw.bin", dir + "/c.gif");
        EXPECT_EQ(readWholeFile(folder / "calls.log"), expected);
        // The all-zero RGB24 became an all-zero raw image; no intermediate is left.
        EXPECT_EQ(readWholeFile(folder / "a.bin"), std::string(921'600, '\0'));
        EXPECT_FALSE(std::filesystem::exists(folder / "c.raw.source.ppm"));
        EXPECT_FALSE(std::filesystem::exists(folder / "a.rgb24"));
    }

    TEST(MediaPreparation, HeicPpmHoldsTheDecodedPicture)
    {
        TempFolder folder;
        // Keeps a copy of the PPM that ffmpeg is given.
        const std::string ffmpeg = fakeFFmpeg(folder,
            "prev=; for a in \"$@\"; do [ \"$prev\" = -i ] && cp \"$a\" \"$(dirname \"$0\")/seen.ppm\"; prev=$a; done\n"
            "for last in \"$@\"; do :; done\n"
            "head -c 1382400 /dev/zero > \"$last\"\n");
        // Stored 24 x 12 with its left half transparent; shown turned clockwise, 12 x 24
        // with its top half transparent.
        writeHeic(folder / "photo.heic", 24, 12,
            [](int x, int) { return x < 12 ? RGBA { 0, 0, 0, 0 } : RGBA { 250, 250, 250, 255 }; }, true,
            heif_orientation_rotate_90_cw);
        prepareMediaFiles(folder / "photo.heic", folder / "a.bin", folder / "a.gif", ffmpeg, profile);
        const std::string ppm = readWholeFile(folder / "seen.ppm");
        const std::string header = "P6\n12 24\n255\n";
        ASSERT_EQ(ppm.size(), header.size() + 24 * 12 * 3);
        EXPECT_EQ(ppm.substr(0, header.size()), header);
        const auto pixel = [&](int x, int y) {
            const std::size_t at = header.size() + static_cast<std::size_t>(y * 12 + x) * 3;
            return RGB { static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
                static_cast<unsigned char>(ppm[at + 2]) };
        };
        EXPECT_TRUE(near(pixel(6, 2), { 0, 0, 0 }, 8));
        EXPECT_TRUE(near(pixel(6, 21), { 250, 250, 250 }, 12));
    }

    TEST(MediaPreparation, FFmpegFailuresKeepTheRawPathAndLeaveNoIntermediate)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        const struct {
            const char* script;
            std::string message;
        } cases[] = {
            // Leaves a partial RGB24 behind and fails with its own text.
            { "for last in \"$@\"; do :; done\nhead -c 1000 /dev/zero > \"$last\"\necho 'bad things' >&2\nexit 1\n",
                "素材转换失败：\nbad things\n" },
            { "for last in \"$@\"; do :; done\nhead -c 100 /dev/zero > \"$last\"\n",
                "RGB24 中间数据长度错误：应为 1382400，实际为 100。" },
            { "exit 0\n", "" }, // no RGB24 at all: a platform read error
        };
        for (const auto& c : cases) {
            writeFile(folder / "frames.bin", "what was there before");
            const std::string ffmpeg = fakeFFmpeg(folder, c.script);
            std::string message;
            try {
                prepareMediaFiles(folder / "still.png", folder / "frames.bin", folder / "preview.gif", ffmpeg, profile);
                message = "(no error)";
            } catch (const AppError& error) {
                message = error.message();
            } catch (const std::system_error& error) {
                message = "";
                EXPECT_NE(std::string(error.what()).find("frames.rgb24"), std::string::npos) << error.what();
            }
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "what was there before");
            EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "fake-ffmpeg", "frames.bin", "still.png" }));
        }
    }

    TEST(MediaPreparation, RealFFmpegFailureGivesItsMessage)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        std::filesystem::create_directory(folder / "out");
        writeFile(folder / "out" / "frames.bin", "old");
        // ffmpeg cannot write the RGB24 intermediate where a folder of that name stands.
        std::filesystem::create_directory(folder / "out" / "frames.rgb24");
        const std::string message = preparationError([&] {
            prepareMediaFiles(folder / "still.png", folder / "out" / "frames.bin", folder / "preview.gif",
                ffmpegPath(), profile);
        });
        EXPECT_EQ(message.rfind("素材转换失败：\n", 0), 0u) << message;
        EXPECT_NE(message.find("frames.rgb24"), std::string::npos) << message;
        EXPECT_EQ(readWholeFile(folder / "out" / "frames.bin"), "old");
    }

    TEST(MediaPreparation, PreviewThatCannotBeWrittenFailsWhileTheNewRawImageStays)
    {
        TempFolder folder;
        convertPicture(320, 80, fourColumns, folder / "columns.png");
        writeFile(folder / "frames.bin", "old");
        const std::string message = preparationError([&] {
            prepareMediaFiles(folder / "columns.png", folder / "frames.bin", folder / "missing-folder" / "preview.gif",
                ffmpegPath(), profile);
        });
        EXPECT_EQ(message.rfind("预览生成失败：\n", 0), 0u) << message;
        EXPECT_NE(message.find("missing-folder"), std::string::npos) << message;
        expectFrames(readWholeFile(folder / "frames.bin"), middleColumns, 0);
        EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "columns.png", "frames.bin" }));
    }

    TEST(MediaPreparation, RawPathThatCannotBeWrittenIsAPlatformError)
    {
        TempFolder folder;
        convertPicture(20, 10, [](int, int) { return red; }, folder / "still.png");
        std::filesystem::create_directory(folder / "frames.bin");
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
            { "cut-header.png", "无法读取图像尺寸。" },
            // ffmpeg would retry these forever: they never reach it.
            { "cut.png", "无法解码这张图片。" },
            { "huge.png", "无法解码这张图片。" },
            { "bad-code.gif", "文件中没有可用图像。" },
        };
        for (const auto& c : cases) {
            writeFile(folder / "frames.bin", "old");
            EXPECT_EQ(preparationError([&] {
                prepareMediaFiles(folder / c.name, folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile);
            }),
                c.message)
                << c.name;
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "old");
            EXPECT_FALSE(std::filesystem::exists(folder / "p.gif"));
            EXPECT_FALSE(std::filesystem::exists(folder / "frames.rgb24"));
            EXPECT_FALSE(std::filesystem::exists(folder / "frames.source.ppm"));
        }
    }

    TEST(MediaPreparation, OnePixelPictureFillsTheScreen)
    {
        TempFolder folder;
        convertPicture(1, 1, [](int, int) { return yellow; }, folder / "dot.png");
        const GIFInfo info
            = prepareMediaFiles(folder / "dot.png", folder / "frames.bin", folder / "p.gif", ffmpegPath(), profile);
        EXPECT_EQ(info.size.width, 1);
        expectFrames(readWholeFile(folder / "frames.bin"), [](int, int) { return yellow; }, 0);
    }

    TEST(MediaPreparation, UnusualNamesReachFFmpegAsFiles)
    {
        TempFolder folder;
        const auto previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        for (const std::string name : { "with space", "quote\"s'", "-leading", "动画 文件", "http:x", "50%" }) {
            SCOPED_TRACE(name);
            writeFile(name + ".gif", gifBytes(16, 8, palette, { { 1, 10 }, { 2, 10 } }));
            // Relative paths, as a user types them.
            const GIFInfo info = prepareMediaFiles(name + ".gif", name + ".bin", name + ".preview.gif", ffmpegPath(), profile);
            EXPECT_EQ(info.frameCount, 2);
            EXPECT_EQ(std::filesystem::file_size(name + ".bin"), 921'600u);
            EXPECT_EQ(inspectMedia(name + ".preview.gif").frameCount, 36);
            EXPECT_FALSE(std::filesystem::exists(name + ".rgb24"));
        }
        std::filesystem::current_path(previousFolder);
    }

} // namespace
} // namespace zt3
