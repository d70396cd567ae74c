/*
 * Checks what inspectMedia reports for pictures and animations: the displayed size, the frame
 * count, the loop duration and whether the file animates, plus the message it throws for each file
 * it cannot use. Every test builds its fixtures in a fresh temporary folder. GIFs are written byte
 * by byte with gifBytes, stills are converted by ffmpeg, and HEIC files are encoded with libheif
 * or heif-enc. Successes go through expectInfo, which checks all five reported fields in one call.
 * Failures go through inspectionError, which turns the thrown AppError into its described text.
 */
#include "MediaFixtures.h"

#include "core/AppError.h"
#include "texts/Texts.h"
#include "core/FileIO.h"
#include "conversion/Inspection.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zt3 {
namespace {

    using namespace test;

    // A four-entry palette shared by every GIF fixture in this file; a frame picks its single
    // colour from it by index.
    const std::vector<RGB> fourColours { { 248, 0, 0 }, { 0, 252, 0 }, { 0, 0, 248 }, { 248, 252, 0 } };

    // Returns describeBytes of the AppError that inspectMedia throws, or "(no error)" when it
    // returns, so a missing failure shows up as a mismatched string. Exceptions of any other type
    // are not caught and fail the test.
    std::string inspectionError(const std::filesystem::path& path)
    {
        try {
            inspectMedia(path);
        } catch (const AppError& error) {
            return describeBytes(error);
        }
        return "(no error)";
    }

    // Each field is its own EXPECT, so one call reports every wrong field rather than only the
    // first. The duration goes through EXPECT_DOUBLE_EQ, which tolerates a sum of hundredths that
    // differs from the literal in its last bits.
    void expectInfo(const PictureInfo& info, double width, double height, std::int64_t frames, double duration,
        bool animated)
    {
        EXPECT_EQ(info.size.width, width);
        EXPECT_EQ(info.size.height, height);
        EXPECT_EQ(info.frameCount, frames);
        EXPECT_DOUBLE_EQ(info.duration, duration);
        EXPECT_EQ(info.isAnimated, animated);
    }

    TEST(MediaInspection, GifDelaysAddUpToOneLoop)
    {
        TempFolder folder;
        const struct {
            std::vector<GifFrame> frames;
            double duration;
        } cases[] = {
            { std::vector<GifFrame>(10, GifFrame { 0, 5 }), 0.5 },
            { { { 0, 0 }, { 1, 2 }, { 2, 5 } }, 0.17 },                   // a stored 0 counts 0.1, 2 stays 2
            { { { 0, std::nullopt }, { 1, 3 } }, 0.13 },                  // no timing at all counts 0.1
            { std::vector<GifFrame>(12, GifFrame { 0, 10 }), 1.2 },
            { { { 0, 1 }, { 1, 1 } }, 0.2 },                              // a hundredth plays as 0.1
            { { { 0, 65535 }, { 1, 65535 } }, 1310.7 },
        };
        // Each case rewrites the same a.gif and expects 24 x 12, one frame per GifFrame, and the
        // sum of the delays in seconds. For example, 0, 2 and 5 hundredths count as 10 + 2 + 5 =
        // 17, that is 0.17 s. Two delays of 65535 give 131070 hundredths, 1310.7 s.
        for (const auto& c : cases) {
            const auto path = folder / "a.gif";
            writeFile(path, gifBytes(24, 12, fourColours, c.frames));
            const PictureInfo info = inspectMedia(path);
            expectInfo(info, 24, 12, static_cast<std::int64_t>(c.frames.size()), c.duration, true);
        }
    }

    TEST(MediaInspection, TwelveTenthsLastExactlyOnePointTwoSeconds)
    {
        TempFolder folder;
        writeFile(folder / "a.gif", gifBytes(4, 4, fourColours, std::vector<GifFrame>(12, GifFrame { 0, 10 })));
        // This uses EXPECT_EQ, not EXPECT_DOUBLE_EQ, so the total must compare equal to the
        // literal 1.2 itself, which twelve additions of the double 0.1 need not give.
        EXPECT_EQ(inspectMedia(folder / "a.gif").duration, 1.2);
    }

    TEST(MediaInspection, SingleImageGifIsAStill)
    {
        TempFolder folder;
        writeFile(folder / "one.gif", gifBytes(30, 20, fourColours, { { 2, 50 } }));
        // One image counts as a still even with a delay of 50: one frame, duration 0, not
        // animated.
        expectInfo(inspectMedia(folder / "one.gif"), 30, 20, 1, 0, false);
    }

    TEST(MediaInspection, GifMadeByFFmpegHasItsFramesAndTiming)
    {
        TempFolder folder;
        const auto path = folder / "clip.gif";
        // 20 frames a second: every frame is stored with 5 hundredths.
        runFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=48x32:rate=20:duration=1", "-f", "gif", path.string() });
        // 20 images of 5 hundredths make 100 hundredths, the 1 s of the source clip.
        expectInfo(inspectMedia(path), 48, 32, 20, 1.0, true);
    }

    TEST(MediaInspection, StillPicturesThroughQtReadHeadersOnly)
    {
        TempFolder folder;
        const auto colour = [](int x, int) { return x < 10 ? RGB { 255, 0, 0 } : RGB { 0, 0, 255 }; };
        // All five formats are written by ffmpeg from the same 33 x 17 two-colour picture; the
        // unequal width and height would expose a swap.
        for (const char* name : { "p.png", "p.jpg", "p.bmp", "p.webp", "p.tiff" }) {
            convertPicture(33, 17, colour, folder / name);
            SCOPED_TRACE(name);
            expectInfo(inspectMedia(folder / name), 33, 17, 1, 0, false);
        }
    }

    TEST(MediaInspection, MultiPageTiffCountsItsPagesButIsNotAnimated)
    {
        TempFolder folder;
        // Three pages of different sizes: the size reported is the first page's 6 x 4 and the
        // count is 3, yet the duration stays 0 and isAnimated false.
        writeFile(folder / "pages.tif", multiPageTiffBytes({ { 6, 4 }, { 3, 3 }, { 5, 2 } }));
        expectInfo(inspectMedia(folder / "pages.tif"), 6, 4, 3, 0, false);
    }

    TEST(MediaInspection, FormatComesFromContentNotName)
    {
        TempFolder folder;
        // GIF bytes under a .png name must still inspect as animated, and a PNG renamed to .gif as
        // a 9 x 7 still, so the extension plays no part.
        writeFile(folder / "animation.png", gifBytes(8, 6, fourColours, { { 0, 10 }, { 1, 10 } }));
        convertPicture(9, 7, [](int, int) { return RGB { 1, 2, 3 }; }, folder / "still.png");
        std::filesystem::rename(folder / "still.png", folder / "still.gif");
        EXPECT_TRUE(inspectMedia(folder / "animation.png").isAnimated);
        expectInfo(inspectMedia(folder / "still.gif"), 9, 7, 1, 0, false);
    }

    TEST(MediaInspection, HeicReportsThePrimaryImageSize)
    {
        TempFolder folder;
        const auto red = [](int, int) { return RGBA { 255, 0, 0, 255 }; };
        // The orientation is recorded as transformation boxes, and the alpha image checks that an
        // alpha channel changes neither the count nor the size.
        writeHeic(folder / "plain.heic", 64, 32, red, false);
        writeHeic(folder / "turned.heic", 64, 32, red, false, heif_orientation_rotate_90_cw);
        writeHeic(folder / "alpha.heif", 40, 24, red, true);
        expectInfo(inspectMedia(folder / "plain.heic"), 64, 32, 1, 0, false);
        // Stored 64 x 32 and shown turned: the size is the one shown.
        expectInfo(inspectMedia(folder / "turned.heic"), 32, 64, 1, 0, false);
        expectInfo(inspectMedia(folder / "alpha.heif"), 40, 24, 1, 0, false);
    }

    TEST(MediaInspection, HeicWrittenByHeifEnc)
    {
        TempFolder folder;
        convertPicture(50, 30, [](int x, int) { return RGB { static_cast<unsigned char>(x * 5), 0, 0 }; },
            folder / "source.png");
        // An upper-case extension from an outside encoder; a non-zero exit status fails the test
        // with heif-enc's output printed.
        const auto result = runProcess("/usr/bin/heif-enc",
            { "-q", "80", "-o", (folder / "photo.HEIC").string(), (folder / "source.png").string() });
        ASSERT_EQ(result.status, 0) << result.output;
        expectInfo(inspectMedia(folder / "photo.HEIC"), 50, 30, 1, 0, false);
    }

    TEST(MediaInspection, FilesWithoutAnImage)
    {
        TempFolder folder;
        const std::string gif = gifBytes(8, 8, fourColours, { { 0, 10 }, { 1, 10 } });
        const struct {
            const char* name;
            std::string content;
        } cases[] = {
            { "text.gif", "just some words\nin a text file\n" },
            { "empty.png", "" },
            { "header-only.gif", gif.substr(0, 13 + 768) },            // breaks off before any image
            { "half-first-frame.gif", gif.substr(0, 13 + 768 + 19 + 8 + 10 + 40) },
            { "garbage.heic", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + "nothing else" },
        };
        // Every case must give the same no-usable-image message. The cases are plain text, an
        // empty file, GIFs cut before or inside their first image, and a file that opens like a
        // HEIC but then holds only text.
        for (const auto& c : cases) {
            writeFile(folder / c.name, c.content);
            EXPECT_EQ(inspectionError(folder / c.name), "文件中没有可用图像。") << c.name;
        }
    }

    TEST(MediaInspection, PictureWhoseHeaderBreaksOffIsDamaged)
    {
        TempFolder folder;
        convertPicture(8, 8, [](int, int) { return RGB { 9, 9, 9 }; }, folder / "whole.png");
        const std::string png = readWholeFile(folder / "whole.png");
        // 8 bytes keep only the PNG signature, and 20 stop inside the header chunk. Both get the
        // damaged-picture message rather than the no-image one.
        for (std::size_t length : { 8, 20 }) {
            writeFile(folder / "cut.png", png.substr(0, length));
            EXPECT_EQ(inspectionError(folder / "cut.png"), "图片文件已损坏，无法读取。") << length;
        }
    }

    TEST(MediaInspection, GifBrokenOffAfterSomeFramesKeepsThem)
    {
        TempFolder folder;
        const std::string gif = gifBytes(8, 8, fourColours, { { 0, 10 }, { 1, 20 }, { 2, 30 } });
        // Cut in the middle of the third frame's image data.
        writeFile(folder / "cut.gif", gif.substr(0, gif.size() - 20));
        // The two whole frames survive, 10 + 20 hundredths make 0.3 s, and two frames still count
        // as animated.
        expectInfo(inspectMedia(folder / "cut.gif"), 8, 8, 2, 0.3, true);
    }

    TEST(MediaInspection, FilesThatCannotBeOpened)
    {
        TempFolder folder;
        std::filesystem::create_directory(folder / "folder.gif");
        writeFile(folder / "locked.png", "x");
        ::chmod((folder / "locked.png").c_str(), 0);
        // A missing file, a folder, an empty path and an unreadable file all map to the same
        // cannot-read message.
        EXPECT_EQ(inspectionError(folder / "missing.png"), "无法读取这个文件。");
        EXPECT_EQ(inspectionError(folder / "folder.gif"), "无法读取这个文件。");
        EXPECT_EQ(inspectionError(""), "无法读取这个文件。");
        // Root can read a file whatever its mode, so the mode-0 file is checked only for other
        // users.
        if (::geteuid() != 0) {
            EXPECT_EQ(inspectionError(folder / "locked.png"), "无法读取这个文件。");
        }
    }

    TEST(MediaInspection, GifWithoutAScreenSizeTakesTheFirstImageSize)
    {
        TempFolder folder;
        std::string gif = gifBytes(5, 3, fourColours, { { 0, 10 }, { 1, 10 } });
        // Bytes 6 to 9 of a GIF hold the logical screen's width and height. Zeroing them leaves
        // only the image descriptors to size the picture, 5 x 3.
        std::fill(gif.begin() + 6, gif.begin() + 10, '\0');
        writeFile(folder / "a.gif", gif);
        expectInfo(inspectMedia(folder / "a.gif"), 5, 3, 2, 0.2, true);
        // Images of no size are nothing to show.
        writeFile(folder / "b.gif", gifBytes(0, 0, fourColours, { { 0, 10 } }));
        // An image of 0 x 0 gets the no-usable-image message rather than a size of zero.
        EXPECT_EQ(inspectionError(folder / "b.gif"), "文件中没有可用图像。");
    }

    TEST(MediaInspection, PngHeaderClaimingAHugeSizeIsMeasuredWithoutDecoding)
    {
        TempFolder folder;
        convertPicture(1, 1, [](int, int) { return RGB { 1, 1, 1 }; }, folder / "tiny.png");
        std::string png = readWholeFile(folder / "tiny.png");
        // 10000 x 10000 is 100,000,000 pixels, exactly the limit the message names, so it passes.
        // 30000 x 30000 is 900,000,000 and is refused, although the file holds the data of a
        // single pixel.
        patchPngSize(png, 10000, 10000); // exactly the size limit
        writeFile(folder / "largest.png", png);
        patchPngSize(png, 30000, 30000);
        writeFile(folder / "huge.png", png);
        expectInfo(inspectMedia(folder / "largest.png"), 10000, 10000, 1, 0, false);
        EXPECT_EQ(inspectionError(folder / "huge.png"), "图片尺寸过大：30000×30000 像素，上限为 100000000 像素。");
        // The patches were made on a copy in memory, so the 1 x 1 original still reads as before.
        expectInfo(inspectMedia(folder / "tiny.png"), 1, 1, 1, 0, false);
    }

    TEST(MediaInspection, UnusualFileNames)
    {
        TempFolder folder;
        // Each name must be opened as it stands: spaces, quotes, a leading dash, CJK characters
        // and a printf-style %d.
        for (const char* name : { "with space.gif", "quote\"s'.gif", "-leading.gif", "动画 文件.gif", "50%d.gif" }) {
            writeFile(folder / name, gifBytes(6, 6, fourColours, { { 0, 10 }, { 1, 10 } }));
            expectInfo(inspectMedia(folder / name), 6, 6, 2, 0.2, true);
        }
    }

} // namespace
} // namespace zt3
