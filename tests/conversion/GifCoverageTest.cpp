// The parts of a GIF's screen that no image has covered yet, and making them transparent
// in the pictures ffmpeg decodes, where its decoder paints the background colour.
#include "MediaFixtures.h"

#include "conversion/GifCoverage.h"
#include "conversion/Preparation.h"
#include "core/FileIO.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    using namespace test;

    std::span<const unsigned char> bytesOf(const std::string& data)
    {
        return { reinterpret_cast<const unsigned char*>(data.data()), data.size() };
    }

    const std::vector<RGB> palette { { 200, 0, 0 }, { 0, 200, 0 }, { 0, 0, 200 } }; // entry 0 the background

    struct Layout {
        const char* name;
        int width, height;
        std::vector<GifFrame> frames;
    };

    // Each layout's frames: colour, delay, left, top, width, height (0: the screen's).
    const Layout layouts[] = {
        { "the first image covers the screen", 16, 8, { { 1, 10 }, { 2, 10, 4, 2, 3, 3 } } },
        { "overlapping corners, one reaching beyond the screen, then the whole screen", 16, 8,
            { { 1, 10, 0, 0, 6, 4 }, { 2, 10, 4, 2, 8, 4 }, { 1, 10, 10, 5, 20, 10 }, { 2, 10 } } },
        { "an image inside the covered part, one beyond the bottom right corner", 16, 8,
            { { 1, 10, 2, 2, 10, 4 }, { 2, 10, 3, 3, 2, 2 }, { 1, 10, 14, 6, 4, 4 }, { 2, 10, 2, 0, 10, 2 } } },
        { "columns side by side filling rows in turn, gaps between them", 12, 6,
            { { 1, 10, 0, 0, 2, 6 }, { 2, 10, 4, 0, 2, 6 }, { 1, 10, 8, 1, 2, 4 }, { 2, 10, 2, 0, 2, 6 },
                { 1, 10, 6, 0, 6, 6 } } },
    };

    // Whether (x, y) lies in any of the first images up to and including `image`, pixel by pixel.
    bool coveredUpTo(const Layout& layout, std::size_t image, int x, int y)
    {
        for (std::size_t i = 0; i <= image; ++i) {
            const GifFrame& f = layout.frames[i];
            const int width = f.width > 0 ? f.width : layout.width, height = f.height > 0 ? f.height : layout.height;
            if (x >= f.left && x < f.left + width && y >= f.top && y < f.top + height)
                return true;
        }
        return false;
    }

    GifStructure structureOf(const Layout& layout)
    {
        const auto structure = readGifStructure(bytesOf(gifBytes(layout.width, layout.height, palette, layout.frames)));
        if (!structure)
            throw std::runtime_error("the fixture is no GIF");
        return *structure;
    }

    TEST(GifCoverage, EachImageLeavesUncoveredWhatNoImageUpToItCovers)
    {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(layout.name);
            const GifCoverage coverage = gifCoverage(structureOf(layout));
            ASSERT_EQ(coverage.width, layout.width);
            ASSERT_EQ(coverage.height, layout.height);
            for (std::size_t image = 0; image < layout.frames.size(); ++image)
                for (int y = 0; y < layout.height; ++y) {
                    std::vector<bool> uncovered(static_cast<std::size_t>(layout.width), false);
                    int previousEnd = -1;
                    for (const GifColumns& columns : uncoveredColumns(coverage, image, y)) {
                        // In order, apart, never empty, within the screen.
                        EXPECT_GT(columns.begin, previousEnd);
                        EXPECT_LT(columns.begin, columns.end);
                        EXPECT_GE(columns.begin, 0);
                        EXPECT_LE(columns.end, layout.width);
                        previousEnd = columns.end;
                        for (int x = std::max(columns.begin, 0); x < std::min(columns.end, layout.width); ++x)
                            uncovered[static_cast<std::size_t>(x)] = true;
                    }
                    for (int x = 0; x < layout.width; ++x)
                        EXPECT_EQ(uncovered[static_cast<std::size_t>(x)], !coveredUpTo(layout, image, x, y))
                            << "image " << image << " at " << x << "," << y;
                }
        }
    }

    TEST(GifCoverage, ClearingMakesTransparentWhatFfmpegPaintsWithTheBackground)
    {
        TempFolder folder;
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(layout.name);
            writeFile(folder / "layout.gif", gifBytes(layout.width, layout.height, palette, layout.frames));
            runFFmpeg({ "-f", "gif", "-i", "file:" + (folder / "layout.gif").string(), "-fps_mode", "passthrough",
                "-pix_fmt", "rgba", "-f", "rawvideo", (folder / "layout.rgba").string() });
            const std::string decoded = readWholeFile(folder / "layout.rgba");
            const std::size_t pictureBytes = 4 * static_cast<std::size_t>(layout.width) * layout.height;
            ASSERT_EQ(decoded.size(), layout.frames.size() * pictureBytes);
            const GifCoverage coverage = gifCoverage(structureOf(layout));
            for (std::size_t image = 0; image < layout.frames.size(); ++image) {
                const std::string ffmpegs = decoded.substr(image * pictureBytes, pictureBytes);
                RGBAPicture picture { layout.width, layout.height, { ffmpegs.begin(), ffmpegs.end() } };
                clearUncovered(picture.rgba, picture.width, picture.height, coverage, image);
                for (int y = 0; y < layout.height; ++y)
                    for (int x = 0; x < layout.width; ++x) {
                        const std::size_t at = 4 * (static_cast<std::size_t>(y) * layout.width + x);
                        const bool covered = coveredUpTo(layout, image, x, y);
                        // ffmpeg paints the uncovered part opaque, in the background colour.
                        if (!covered) {
                            EXPECT_EQ(ffmpegs.substr(at, 4), std::string("\xC8\0\0\xFF", 4)) << x << "," << y;
                        }
                        for (std::size_t channel = 0; channel < 3; ++channel)
                            EXPECT_EQ(picture.rgba[at + channel], static_cast<unsigned char>(ffmpegs[at + channel]));
                        EXPECT_EQ(picture.rgba[at + 3], covered ? static_cast<unsigned char>(ffmpegs[at + 3]) : 0)
                            << "image " << image << " at " << x << "," << y;
                    }
            }
        }
    }

    TEST(GifCoverage, APictureOfAnotherSizeIsLeftAlone)
    {
        const GifCoverage coverage = gifCoverage(structureOf(layouts[1]));
        RGBAPicture scaled { 8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 0xFF) };
        const RGBAPicture before = scaled;
        clearUncovered(scaled.rgba, scaled.width, scaled.height, coverage, 0);
        EXPECT_EQ(scaled.rgba, before.rgba);
    }

    TEST(GifCoverage, AScreenWithoutASizeIsTheFirstImages)
    {
        std::string gif = gifBytes(16, 8, palette, { { 1, 10, 0, 0, 10, 6 }, { 2, 10, 4, 2, 20, 20 } });
        gif[6] = gif[7] = gif[8] = gif[9] = '\0';
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        const GifCoverage coverage = gifCoverage(*structure);
        EXPECT_EQ(coverage.width, 10);
        EXPECT_EQ(coverage.height, 6);
        for (int y = 0; y < 6; ++y)
            EXPECT_TRUE(uncoveredColumns(coverage, 0, y).empty()) << y;
    }

    // End to end: what the first image of a GIF leaves uncovered shows the background the
    // user picked, not the GIF's own background colour; the covered part keeps its colour.
    TEST(GifCoverage, TheUncoveredScreenShowsTheChosenBackground)
    {
        TempFolder folder;
        // A screen the size of the gadget's, so that each screen pixel is one GIF pixel.
        writeFile(folder / "corner.gif", gifBytes(160, 80, palette, { { 1, 10, 10, 10, 40, 20 } }));
        Framing framing;
        framing.background = { 0, 0, 248 };
        prepareFramedMedia(folder / "corner.gif", folder / "frames.bin", folder / "preview.gif", ffmpegPath(),
            ScreenProfile::st7735_096, {}, framing);
        const std::string raw = readWholeFile(folder / "frames.bin");
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool covered = x >= 10 && x < 50 && y >= 10 && y < 30;
                const RGB expected = covered ? RGB { 0, 200, 0 } : RGB { 0, 0, 248 };
                ASSERT_EQ(channelsOf(rawPixel(raw, 0, x, y)), expected) << x << "," << y;
            }
    }

} // namespace
} // namespace zt3
