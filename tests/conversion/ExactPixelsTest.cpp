// Nearest-neighbour keeps the picture's own pixels: every screen pixel is the picture
// pixel under the centre of its area in the window, its colour kept up to RGB565 packing,
// whatever the format, the picture's shape and size, and the zoom.
#include "MediaFixtures.h"

#include "conversion/Preparation.h"
#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zt3 {
namespace {

    using namespace test;

    const ScreenProfile& profile = ScreenProfile::st7735_096;

    // Colours drawn at random for every pixel from 200 random ones (so that a GIF's palette
    // holds them all): a pixel taken from a neighbour shows almost surely.
    struct RandomColours {
        std::vector<RGB> palette; // the same for every image
        unsigned seed;
        RGB operator()(int x, int y) const
        {
            std::mt19937 generator(seed ^ static_cast<unsigned>(y * 100'003 + x));
            return palette[generator() % palette.size()];
        }
    };

    RandomColours randomColours(unsigned seed)
    {
        std::mt19937 generator(1);
        RandomColours colours { {}, seed };
        for (int i = 0; i < 200; ++i)
            colours.palette.push_back({ static_cast<unsigned char>(generator()), static_cast<unsigned char>(generator()),
                static_cast<unsigned char>(generator()) });
        return colours;
    }

    // The rule as the manual states it, centred: the largest 2:1 rectangle of the picture,
    // divided by the zoom, in the middle; then the picture pixel under each screen
    // pixel's centre.
    struct Sampling {
        std::vector<int> columns;
        std::vector<int> rows;
    };
    Sampling manualSampling(int width, int height, double zoom)
    {
        const double baseHeight = width >= 2.0 * height ? height : width / 2.0;
        const double windowWidth = 2 * baseHeight / zoom;
        const double windowHeight = baseHeight / zoom;
        const double left = (width - windowWidth) / 2;
        const double top = (height - windowHeight) / 2;
        Sampling sampling;
        for (int i = 0; i < 160; ++i)
            sampling.columns.push_back(static_cast<int>(std::floor(left + (i + 0.5) * windowWidth / 160)));
        for (int j = 0; j < 80; ++j)
            sampling.rows.push_back(static_cast<int>(std::floor(top + (j + 0.5) * windowHeight / 80)));
        return sampling;
    }

    std::uint16_t packed(const RGB& colour)
    {
        return static_cast<std::uint16_t>((colour[0] >> 3) << 11 | (colour[1] >> 2) << 5 | colour[2] >> 3);
    }

    // Two images of random colours as a still PNG (the first only), a GIF and an animated
    // PNG that show each for half the loop.
    void writeFixtures(const std::filesystem::path& folder, int width, int height, const RandomColours (&images)[2])
    {
        for (int i = 0; i < 2; ++i)
            writeFile(folder / ("image" + std::to_string(i) + ".ppm"), ppmBytes(width, height, images[i]));
        const std::string sequence = (folder / "image%d.ppm").string();
        runFFmpeg({ "-i", (folder / "image0.ppm").string(), (folder / "still.png").string() });
        runFFmpeg({ "-framerate", "1", "-i", sequence, "-plays", "0", "-f", "apng", (folder / "animated.png").string() });
        runFFmpeg({ "-framerate", "1", "-i", sequence, "-filter_complex",
            "split[a][b];[b]palettegen=reserve_transparent=0:stats_mode=full[p];[a][p]paletteuse=dither=none",
            (folder / "animated.gif").string() });
    }

    TEST(ExactPixels, EveryScreenPixelIsThePicturePixelUnderItsCentre)
    {
        struct Shape {
            int width, height;
        };
        // 2:1, 3:1 and 1:2, the screen's own size, and sides that leave fractional edges.
        const Shape shapes[] = { { 320, 160 }, { 483, 161 }, { 100, 200 }, { 160, 80 }, { 1001, 457 } };
        const RandomColours images[2] = { randomColours(1), randomColours(2) };
        for (const Shape shape : shapes) {
            TempFolder folder;
            writeFixtures(folder.path(), shape.width, shape.height, images);
            for (const char* name : { "still.png", "animated.gif", "animated.png" })
                for (const double zoom : { 1.0, 2.5 }) {
                    SCOPED_TRACE(std::string(name) + " " + std::to_string(shape.width) + "x"
                        + std::to_string(shape.height) + " zoom " + std::to_string(zoom));
                    Framing framing;
                    framing.zoom = zoom;
                    prepareFramedMedia(folder / name, folder / "frames.bin", folder / "preview.gif", ffmpegPath(),
                        profile, {}, framing);
                    const std::string raw = readWholeFile(folder / "frames.bin");
                    const Sampling sampling = manualSampling(shape.width, shape.height, zoom);
                    const bool still = std::string(name) == "still.png";
                    // The first frame shows the first image; the last the second, in an animation.
                    for (const int frame : { 0, 35 }) {
                        const RandomColours& shown = images[still || frame == 0 ? 0 : 1];
                        int wrong = 0;
                        for (int j = 0; j < 80; ++j)
                            for (int i = 0; i < 160; ++i)
                                wrong += rawPixel(raw, frame, i, j)
                                    != packed(shown(sampling.columns[i], sampling.rows[j]));
                        EXPECT_EQ(wrong, 0) << "frame " << frame;
                    }
                }
        }
    }

    // The same picture with one transparent column more on the right: its window starts
    // half a pixel in, which the centres' rule absorbs, so nothing shifts and the
    // transparency that no screen pixel shows changes nothing.
    TEST(ExactPixels, AnExtraTransparentColumnOutsideTheWindowMovesNothing)
    {
        TempFolder folder;
        const RandomColours colours = randomColours(7);
        convertPicture(640, 320, colours, folder / "plain.png");
        runFFmpeg({ "-i", (folder / "plain.png").string(), "-vf", "format=rgba,pad=641:320:0:0:color=black@0",
            (folder / "padded.png").string() });
        prepareMediaFiles(folder / "plain.png", folder / "plain.bin", folder / "plain.gif", ffmpegPath(), profile);
        // 641x320: the largest 2:1 window is 640x320 at x = 0.5, so columns 2, 6, 10... again.
        prepareMediaFiles(folder / "padded.png", folder / "padded.bin", folder / "padded.gif", ffmpegPath(), profile);
        EXPECT_TRUE(readWholeFile(folder / "plain.bin") == readWholeFile(folder / "padded.bin"));
        EXPECT_EQ(rawPixel(readWholeFile(folder / "plain.bin"), 0, 0, 0), packed(colours(2, 2)));
    }

    // Mean distance in RGB565 levels between the screen and the reference picture's pixels
    // at the rule's places moved `shift` columns right.
    double levelsApart(const std::string& raw, const std::string& reference, int width, const Sampling& at, int shift)
    {
        double levels = 0;
        for (int j = 0; j < 80; ++j)
            for (int i = 0; i < 160; ++i) {
                const auto* pixel = reinterpret_cast<const unsigned char*>(reference.data())
                    + 3 * (static_cast<std::size_t>(at.rows[j]) * width + at.columns[i] + shift);
                const std::uint16_t expected = packed({ pixel[0], pixel[1], pixel[2] });
                const std::uint16_t actual = rawPixel(raw, 0, i, j);
                for (const auto& [place, mask] : { std::pair { 11, 31 }, std::pair { 5, 63 }, std::pair { 0, 31 } })
                    levels += std::abs(((expected >> place) & mask) - ((actual >> place) & mask));
            }
        return levels / (160 * 80 * 3);
    }

    // A JPEG's own planes are read pixel by pixel. Its colours are those of ffmpeg's
    // full-chroma conversion of the whole picture, up to how the chroma between samples is
    // interpolated: far nearer to the pixel under each centre than to its neighbour.
    TEST(ExactPixels, JpegPixelsAreTheDecodedPicturesOwnColours)
    {
        TempFolder folder;
        for (const std::string sampling : { "yuvj420p", "yuvj422p", "yuvj444p", "gray" }) {
            SCOPED_TRACE(sampling);
            const auto photo = folder / ("photo-" + sampling + ".jpg");
            runFFmpeg({ "-f", "lavfi", "-i", "testsrc2=size=700x500,noise=alls=20:allf=t", "-frames:v", "1", "-pix_fmt",
                sampling, "-q:v", "3", photo.string() });
            runFFmpeg({ "-i", photo.string(), "-vf", "scale=flags=accurate_rnd+full_chroma_int+full_chroma_inp,format=rgb24",
                "-f", "rawvideo", (folder / "reference.rgb24").string() });
            const std::string reference = readWholeFile(folder / "reference.rgb24");
            ASSERT_EQ(reference.size(), 700u * 500 * 3);
            prepareMediaFiles(photo, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile);
            const std::string raw = readWholeFile(folder / "frames.bin");
            const Sampling at = manualSampling(700, 500, 1);
            const double here = levelsApart(raw, reference, 700, at, 0);
            const double beside = levelsApart(raw, reference, 700, at, 1);
            EXPECT_LT(here, beside / 4) << "beside " << beside;
            if (sampling == "yuvj444p" || sampling == "gray") {
                EXPECT_LT(here, 0.05); // nothing to interpolate: rounding alone
            }
        }
    }

} // namespace
} // namespace zt3
