// The framing's pure steps: where the window lies, how a window becomes screen pixels,
// how values become RGB565 levels.
#include "conversion/Framing.h"
#include "conversion/RGB565Quantisation.h"
#include "conversion/Resampling.h"
#include "conversion/SharpRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

namespace zt3 {
namespace {

    const ScreenProfile& profile = ScreenProfile::st7735_096;

    struct WindowCase {
        const char* name;
        double width, height;
        Framing framing;
        CropWindow expected;
    };

    Framing framed(Fit fit, double zoom, double focusX, double focusY)
    {
        Framing framing;
        framing.fit = fit;
        framing.zoom = zoom;
        framing.focusX = focusX;
        framing.focusY = focusY;
        return framing;
    }

    TEST(Framing, WindowIsTheBaseRectangleDividedByTheZoomMovedInside)
    {
        const WindowCase cases[] = {
            { "centred cover of a wide picture", 1000, 300, Framing {}, { 200, 0, 600, 300 } },
            { "centred cover of a tall picture", 300, 1000, Framing {}, { 0, 425, 300, 150 } },
            { "exactly the screen's shape", 320, 160, Framing {}, { 0, 0, 320, 160 } },
            { "zoom 2 on a point", 960, 600, framed(Fit::cover, 2, 0.25, 0.3), { 0, 60, 480, 240 } },
            { "focus beyond the left edge is moved inside", 1000, 300, framed(Fit::cover, 1, 0, 0.5), { 0, 0, 600, 300 } },
            { "focus at the bottom right corner", 960, 600, framed(Fit::cover, 4, 1, 1), { 720, 480, 240, 120 } },
            { "zoom past the largest is held there", 960, 480, framed(Fit::cover, 100, 0.5, 0.5), { 420, 210, 120, 60 } },
            { "contain of a square shows bars left and right", 400, 400, framed(Fit::contain, 1, 0, 0), { -200, 0, 800, 400 } },
            { "contain of a tall strip", 100, 400, Framing { .fit = Fit::contain }, { -350, 0, 800, 400 } },
            { "contain zoomed stays inside its base", 400, 400, framed(Fit::contain, 2, 0, 0), { -200, 0, 400, 200 } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const CropWindow window = cropWindow(c.width, c.height, c.framing, profile);
            EXPECT_DOUBLE_EQ(window.x, c.expected.x);
            EXPECT_DOUBLE_EQ(window.y, c.expected.y);
            EXPECT_DOUBLE_EQ(window.width, c.expected.width);
            EXPECT_DOUBLE_EQ(window.height, c.expected.height);
        }
    }

    TEST(Framing, OnlyTheCentredUnzoomedNearestCoverIsThePlainGeometry)
    {
        EXPECT_TRUE(keepsDefaultGeometry(Framing {}));
        EXPECT_TRUE(keepsDefaultGeometry(Framing { .dither = true, .background = { 1, 2, 3 } }));
        EXPECT_FALSE(keepsDefaultGeometry(Framing { .scale = ScaleFilter::smooth }));
        EXPECT_FALSE(keepsDefaultGeometry(Framing { .fit = Fit::contain }));
        EXPECT_FALSE(keepsDefaultGeometry(Framing { .zoom = 1.5 }));
        EXPECT_FALSE(keepsDefaultGeometry(Framing { .focusY = 0.2 }));
    }

    RGBAPicture pictureOf(int width, int height, const std::function<std::array<int, 4>(int, int)>& pixelAt)
    {
        RGBAPicture picture { width, height, {} };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int channel : pixelAt(x, y))
                    picture.rgba.push_back(static_cast<std::uint8_t>(channel));
        return picture;
    }

    std::array<float, 3> at(const std::vector<float>& screen, int width, int x, int y)
    {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return { screen[i], screen[i + 1], screen[i + 2] };
    }

    TEST(Resampling, SmoothAveragesEveryCoveredPixelWhereNearestPicksOne)
    {
        // A one-pixel checkerboard of black and white, shrunk by 4: smooth gives mid grey
        // everywhere (the pattern lies far above what the screen can show), nearest keeps
        // black or white.
        const auto checker = pictureOf(32, 16, [](int x, int y) {
            const int v = (x + y) % 2 ? 255 : 0;
            return std::array<int, 4> { v, v, v, 255 };
        });
        const CropWindow whole { 0, 0, 32, 16 };
        const auto smooth = renderSmoothScreen(checker, whole, { 0, 0, 0 }, 8, 4);
        const auto nearest = renderSharpScreen(sharpView(checker), whole, { 0, 0, 0 }, 8, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_NEAR(at(smooth, 8, x, y)[0], 127.5f, 4.0f);
                const float picked = at(nearest, 8, x, y)[1];
                EXPECT_TRUE(picked == 0.0f || picked == 255.0f) << picked;
            }
    }

    TEST(Resampling, TransparencyIsCompositedOverTheBackgroundBeforeScaling)
    {
        // Left column transparent, hiding red; right column half-transparent white. Over
        // blue, shrunk to one pixel: the mean of blue and of white half over blue.
        const auto picture = pictureOf(2, 1, [](int x, int) {
            return x == 0 ? std::array<int, 4> { 255, 0, 0, 0 } : std::array<int, 4> { 255, 255, 255, 102 };
        });
        const auto screen = renderSmoothScreen(picture, { 0, 0, 2, 1 }, { 0, 0, 200 }, 1, 1);
        const float white = 102.0f / 255.0f;
        EXPECT_NEAR(screen[0], (0 + 255 * white) / 2, 0.01f);
        EXPECT_NEAR(screen[1], (0 + 255 * white) / 2, 0.01f);
        EXPECT_NEAR(screen[2], (200 + (200 + (255 - 200) * white)) / 2, 0.01f);
    }

    TEST(Resampling, WhatLiesOutsideThePictureShowsTheBackground)
    {
        // A 2x2 white picture in the middle of a window twice its width: bars of green.
        const auto white = pictureOf(2, 2, [](int, int) { return std::array<int, 4> { 255, 255, 255, 255 }; });
        const CropWindow wider { -1, 0, 4, 2 };
        for (const auto& screen : { renderSharpScreen(sharpView(white), wider, { 0, 255, 0 }, 8, 4),
                 renderSmoothScreen(white, wider, { 0, 255, 0 }, 8, 4) }) {
            for (int y = 0; y < 4; ++y) {
                EXPECT_EQ(at(screen, 8, 0, y), (std::array<float, 3> { 0, 255, 0 }));
                EXPECT_EQ(at(screen, 8, 1, y), (std::array<float, 3> { 0, 255, 0 }));
                EXPECT_EQ(at(screen, 8, 4, y), (std::array<float, 3> { 255, 255, 255 }));
                EXPECT_EQ(at(screen, 8, 7, y), (std::array<float, 3> { 0, 255, 0 }));
            }
        }
    }

    TEST(Resampling, EnlargingSmoothlyInterpolatesWithoutDarkeningTheEdges)
    {
        // Black to white over two pixels, enlarged to eight: a ramp that starts black and
        // ends white, with no background blended in at the picture's edges.
        const auto ramp = pictureOf(2, 1, [](int x, int) {
            const int v = x * 255;
            return std::array<int, 4> { v, v, v, 255 };
        });
        const auto screen = renderSmoothScreen(ramp, { 0, 0, 2, 1 }, { 255, 0, 0 }, 8, 1);
        EXPECT_EQ(at(screen, 8, 0, 0), (std::array<float, 3> { 0, 0, 0 }));
        EXPECT_EQ(at(screen, 8, 7, 0), (std::array<float, 3> { 255, 255, 255 }));
        for (int x = 1; x < 8; ++x)
            EXPECT_GE(at(screen, 8, x, 0)[1], at(screen, 8, x - 1, 0)[1]);
    }

    // Every picture pixel different: its red and green tell its column and row, its alpha
    // varies from row to row, so that a pixel taken from the wrong place or composited by
    // another row's rule shows.
    std::array<int, 4> numbered(int x, int y)
    {
        return { x, y, (x + y) % 256, y % 3 == 0 ? 255 : 60 * (y % 3) };
    }

    std::array<float, 3> overBackground(const std::array<int, 4>& pixel, const RGB8& background)
    {
        std::array<float, 3> colour {};
        for (int c = 0; c < 3; ++c)
            colour[c] = background[c] + (pixel[c] - background[c]) * (pixel[3] / 255.0f);
        return colour;
    }

    TEST(Resampling, NearestTakesThePixelUnderEachScreenPixelsCentre)
    {
        struct Case {
            const char* name;
            CropWindow window;
            int width, height; // of the screen
        };
        const Case cases[] = {
            { "the whole picture, one to one", { 0, 0, 40, 30 }, 40, 30 },
            { "every third row and column of an inner window", { 5, 3, 21, 15 }, 7, 5 },
            { "a window at the far corner, rows not a multiple of four", { 31, 23, 9, 7 }, 9, 7 },
            { "enlarged, each pixel shown several times", { 10, 10, 3, 2 }, 9, 6 },
        };
        const auto picture = pictureOf(40, 30, numbered);
        const RGB8 background { 10, 200, 30 };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto screen = renderSharpScreen(sharpView(picture), c.window, background, c.width, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const auto px = static_cast<int>(std::floor(c.window.x + (x + 0.5) * c.window.width / c.width));
                    const auto py = static_cast<int>(std::floor(c.window.y + (y + 0.5) * c.window.height / c.height));
                    // Composited, then rounded to a whole level.
                    const auto expected = overBackground(numbered(px, py), background);
                    const auto got = at(screen, c.width, x, y);
                    for (int channel = 0; channel < 3; ++channel)
                        ASSERT_EQ(got[channel], std::round(expected[channel])) << "screen pixel " << x << "," << y;
                }
        }
    }

    TEST(Resampling, SmoothShrinkingKeepsEachRowsOwnTransparency)
    {
        // Rows of one colour each, their alpha changing from row to row, shrunk along the
        // rows only: every screen row is its own picture row over the background, whatever
        // the rows filtered beside it.
        const auto picture = pictureOf(48, 13, [](int, int y) { return numbered(7, y); });
        const RGB8 background { 250, 0, 90 };
        const auto screen = renderSmoothScreen(picture, { 0, 0, 48, 13 }, background, 6, 13);
        for (int y = 0; y < 13; ++y) {
            SCOPED_TRACE(y);
            const auto expected = overBackground(numbered(7, y), background);
            for (int x = 0; x < 6; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(at(screen, 6, x, y)[channel], expected[channel], 0.01f);
        }
    }

    std::vector<unsigned> levels(const std::vector<float>& values, int width, int height, Quantisation quantisation)
    {
        std::vector<unsigned char> out(2 * values.size() / 3);
        quantiseToRGB565(values.data(), width, height, quantisation, out.data());
        std::vector<unsigned> result;
        for (std::size_t i = 0; i < out.size(); i += 2)
            result.push_back(unsigned { out[i] } << 8 | out[i + 1]);
        return result;
    }

    TEST(Quantisation, TruncationRoundingAndDitherEachPickTheirLevel)
    {
        struct Case {
            float value;
            Quantisation quantisation;
            unsigned expected;
        };
        // 8-bit 200: truncation keeps the top bits (25, 50, 25); the nearest panel level
        // is 200 * 31 / 255 = 24.3 -> 24 and 200 * 63 / 255 = 49.4 -> 49.
        const Case cases[] = {
            { 200, Quantisation::truncate, 25u << 11 | 50u << 5 | 25u },
            { 200, Quantisation::nearest, 24u << 11 | 49u << 5 | 24u },
            { 7.9f, Quantisation::truncate, 1u << 11 | 2u << 5 | 1u },
            { 255, Quantisation::dither, 0xFFFF },
            { 0, Quantisation::dither, 0 },
        };
        for (const auto& c : cases) {
            const std::vector<float> pixel(3, c.value);
            EXPECT_EQ(levels(pixel, 1, 1, c.quantisation).front(), c.expected) << c.value;
        }
    }

    TEST(Quantisation, TruncationKeepsTheTopBitsOfEachChannelHighByteFirst)
    {
        const struct {
            float r, g, b;
            unsigned expected;
        } cases[] = {
            { 255, 0, 0, 0xF800 }, { 0, 255, 0, 0x07E0 }, { 0, 0, 255, 0x001F }, { 255, 255, 255, 0xFFFF },
            { 0, 0, 0, 0x0000 }, { 8, 4, 8, 0x0821 }, { 7, 3, 7, 0x0000 }, { 200, 100, 50, 0xCB26 },
        };
        std::vector<float> values;
        for (const auto& c : cases)
            values.insert(values.end(), { c.r, c.g, c.b });
        const auto packed = levels(values, static_cast<int>(std::size(cases)), 1, Quantisation::truncate);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(packed[i], cases[i].expected) << i;
    }

    TEST(Quantisation, DitherKeepsTheMeanOfAValueBetweenTwoLevels)
    {
        // Between two red levels, the upper one goes to as many of a tile's 64 pixels as
        // the nearest 64th of the distance from the lower one says, so that the mean is
        // the value to within half a 64th; plain rounding gives one level everywhere.
        const struct {
            float value;
            unsigned lower; // the red level below value * 31 / 255
            unsigned nearest;
        } cases[] = {
            { 100, 12, 12 }, // 12.157: 10.04 of 64 pixels take 13
            { 5, 0, 1 }, // 0.608: 38.9 of 64, so 39, take 1
        };
        for (const auto& c : cases) {
            const std::vector<float> values(3 * 64, c.value);
            const auto dithered = levels(values, 8, 8, Quantisation::dither);
            const double meanRed = std::accumulate(dithered.begin(), dithered.end(), 0.0,
                                       [](double sum, unsigned v) { return sum + (v >> 11); })
                / 64.0;
            EXPECT_NEAR(meanRed, c.value * 31 / 255, 0.5 / 64) << c.value;
            for (const unsigned value : dithered)
                EXPECT_TRUE((value >> 11) == c.lower || (value >> 11) == c.lower + 1) << c.value;
            for (const unsigned value : levels(values, 8, 8, Quantisation::nearest))
                EXPECT_EQ(value >> 11, c.nearest) << c.value;
        }
    }

} // namespace
} // namespace zt3
