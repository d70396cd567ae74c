// Transparency of PNGs in every colour type and depth: where the file says transparent,
// `zt3tool --prepare` shows the background, whatever ffmpeg's PNG decoder makes of it.
#include "MediaFixtures.h"

#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    using namespace test;

    constexpr int width = 32, height = 16; // five screen pixels a picture pixel, cover fills the screen

    // A PNG of one colour type and depth: its left half holds the sample that its
    // transparency chunk names, its right half other samples, in columns.
    struct TransparentPng {
        const char* name;
        int colourType;
        int depth;
        bool interlaced;
        bool animated = false; // two frames of the same picture, the second blended over the first
    };

    int samplesPerPixel(int colourType)
    {
        return colourType == 2 ? 3 : 1;
    }

    unsigned largest(int depth)
    {
        return (1u << depth) - 1;
    }

    // The transparent sample: white for one bit, otherwise a middle value other than 0.
    unsigned transparentSample(const TransparentPng& png, int channel)
    {
        return png.depth == 1 ? 1 : largest(png.depth) / 3 + static_cast<unsigned>(channel);
    }

    // The right half's samples, never the transparent one: dark for one bit, else the
    // column's own value above it.
    unsigned opaqueSample(const TransparentPng& png, int x, int channel)
    {
        if (png.depth == 1)
            return 0;
        return transparentSample(png, channel) + 1 + static_cast<unsigned>(x % 4) * (largest(png.depth) / 8);
    }

    unsigned sampleAt(const TransparentPng& png, int x, int channel)
    {
        return x < width / 2 ? transparentSample(png, channel) : opaqueSample(png, x, channel);
    }

    std::string pngBytes(const TransparentPng& png)
    {
        std::string out = "\x89PNG\r\n\x1a\n";
        out += pngChunk("IHDR", bigEndian(width, 4) + bigEndian(height, 4) + static_cast<char>(png.depth)
                + static_cast<char>(png.colourType) + std::string("\0\0", 2) + static_cast<char>(png.interlaced));
        const int channels = samplesPerPixel(png.colourType);
        if (png.colourType == 3) {
            // Entry i is grey 40 * i, opaque except the transparent index.
            std::string palette, alphas;
            for (unsigned i = 0; i <= largest(png.depth); ++i) {
                palette.append(3, static_cast<char>(40 * i));
                alphas += i == transparentSample(png, 0) ? '\0' : '\xFF';
            }
            out += pngChunk("PLTE", palette) + pngChunk("tRNS", alphas);
        } else {
            std::string transparent;
            for (int channel = 0; channel < channels; ++channel)
                transparent += bigEndian(transparentSample(png, channel), 2);
            out += pngChunk("tRNS", transparent);
        }
        const std::string image = zlibStored(pngRows(width, height, png.depth, channels, png.interlaced,
            [&](int x, int, int channel) { return sampleAt(png, x, channel); }));
        if (!png.animated)
            return out + pngChunk("IDAT", image) + pngChunk("IEND", "");
        const auto frameControl = [](std::uint32_t sequence) {
            return pngChunk("fcTL", bigEndian(sequence, 4) + bigEndian(width, 4) + bigEndian(height, 4)
                    + bigEndian(0, 4) + bigEndian(0, 4) + bigEndian(1, 2) + bigEndian(10, 2) + std::string("\0\x01", 2));
        };
        return out + pngChunk("acTL", bigEndian(2, 4) + bigEndian(0, 4)) + frameControl(0) + pngChunk("IDAT", image)
            + frameControl(1) + pngChunk("fdAT", bigEndian(2, 4) + image) + pngChunk("IEND", "");
    }

    // The colour of an opaque column as the file means it.
    RGB opaqueColour(const TransparentPng& png, int x)
    {
        RGB colour;
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned sample = opaqueSample(png, x, samplesPerPixel(png.colourType) == 3 ? channel : 0);
            colour[static_cast<std::size_t>(channel)] = static_cast<unsigned char>(
                png.colourType == 3 ? 40 * sample : sample * 255 / largest(png.depth));
        }
        return colour;
    }

    TEST(PngTransparency, TheBackgroundShowsWhereTheFileSaysTransparent)
    {
        const TransparentPng pngs[] = {
            // ffmpeg's decoder ignores the transparent grey of these.
            { "grey, 1 bit", 0, 1, false },
            { "grey, 1 bit, interlaced", 0, 1, true },
            { "grey, 2 bits", 0, 2, false },
            { "grey, 2 bits, interlaced", 0, 2, true },
            { "grey, 4 bits", 0, 4, false },
            { "grey, 4 bits, interlaced", 0, 4, true },
            // These it decodes right; they go to it as they are.
            { "grey, 8 bits", 0, 8, false },
            { "grey, 16 bits, interlaced", 0, 16, true },
            { "RGB, 16 bits", 2, 16, false },
            { "palette, 2 bits, interlaced", 3, 2, true },
            // Animations: ffmpeg cannot blend 16-bit frames, nor gets the low-depth grey right.
            { "animated grey, 16 bits", 0, 16, false, true },
            { "animated RGB, 16 bits, interlaced", 2, 16, true, true },
            { "animated grey, 2 bits", 0, 2, false, true },
        };
        const struct {
            std::vector<std::string> options;
            RGB background;
        } framings[] = {
            { {}, { 0, 0, 0 } },
            { { "--background", "3060A0" }, { 0x30, 0x60, 0xA0 } },
            { { "--scale", "smooth", "--background", "F0F0F0" }, { 0xF0, 0xF0, 0xF0 } },
        };
        TempFolder folder;
        for (const TransparentPng& png : pngs) {
            SCOPED_TRACE(png.name);
            writeFile(folder / "picture.png", pngBytes(png));
            for (const auto& framing : framings) {
                SCOPED_TRACE(framing.options.empty() ? "no options" : framing.options.back());
                std::vector<std::string> arguments { "--prepare", (folder / "picture.png").string(),
                    (folder / "frames.bin").string(), (folder / "preview.gif").string() };
                arguments.insert(arguments.end(), framing.options.begin(), framing.options.end());
                const ProcessResult result = runProcess(std::string(ZT3_BINARY_DIR) + "/bin/zt3tool", arguments);
                ASSERT_EQ(result.status, 0) << result.output;
                EXPECT_EQ(result.output.substr(0, 9), png.animated ? "frames=2 " : "frames=1 ");
                const std::string raw = readWholeFile(folder / "frames.bin");
                // The middle of each picture column, away from the edge that smooth scaling blends.
                for (int x = 2; x < width; x += 4) {
                    if (x == width / 2 - 2 || x == width / 2)
                        continue;
                    const RGB expected = x < width / 2 ? framing.background : opaqueColour(png, x);
                    for (const int frame : { 0, 35 })
                        EXPECT_TRUE(near(channelsOf(rawPixel(raw, frame, x * 5 + 2, 40)), expected, 8))
                            << "column " << x << " of frame " << frame;
                }
            }
        }
    }

} // namespace
} // namespace zt3
