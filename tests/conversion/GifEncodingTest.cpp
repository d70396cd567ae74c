// Our own GIF encoder, read back by ffmpeg's GIF decoder: every pixel must come back as
// its palette colour, for tables of 2 to 256 entries and for images long enough to fill
// the 4096 LZW codes many times over.
#include "MediaFixtures.h"

#include "conversion/GifEncoding.h"
#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <random>

namespace zt3 {
namespace {

    using namespace test;

    class GifEncoding : public ::testing::TestWithParam<std::size_t> { };

    TEST_P(GifEncoding, FFmpegDecodesEveryPixelAsItsPaletteColour)
    {
        const std::size_t colourCount = GetParam();
        constexpr int width = 160, height = 80, imageCount = 3;
        std::mt19937 random(static_cast<unsigned>(colourCount));
        std::vector<std::vector<RGB8>> palettes(imageCount);
        std::vector<IndexedImage> images;
        for (auto& palette : palettes) {
            for (std::size_t entry = 0; entry < colourCount; ++entry)
                palette.push_back({ static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                    static_cast<std::uint8_t>(random()) });
            IndexedImage image { &palette, std::vector<std::uint8_t>(width * height) };
            // Noise for the first half (the code table fills and starts again), long runs
            // for the rest (long strings in few codes).
            for (std::size_t pixel = 0; pixel < image.indices.size(); ++pixel)
                image.indices[pixel] = static_cast<std::uint8_t>(
                    pixel < image.indices.size() / 2 ? random() % colourCount : (pixel / 700) % colourCount);
            images.push_back(std::move(image));
        }

        TempFolder folder;
        writeFile(folder / "out.gif", encodeGif(images, width, height, 10));
        runFFmpeg({ "-f", "gif", "-i", (folder / "out.gif").string(), "-fps_mode", "passthrough", "-pix_fmt", "rgb24",
            "-f", "rawvideo", (folder / "out.rgb24").string() });
        const std::string decoded = readWholeFile(folder / "out.rgb24");
        ASSERT_EQ(decoded.size(), std::size_t { imageCount } * width * height * 3);
        int mismatches = 0;
        for (std::size_t image = 0; image < imageCount; ++image)
            for (std::size_t pixel = 0; pixel < std::size_t { width } * height; ++pixel) {
                const RGB8 expected = palettes[image][images[image].indices[pixel]];
                const std::size_t at = (image * width * height + pixel) * 3;
                for (std::size_t channel = 0; channel < 3; ++channel)
                    if (static_cast<std::uint8_t>(decoded[at + channel]) != expected[channel] && ++mismatches <= 3)
                        ADD_FAILURE() << "image " << image << " pixel " << pixel;
            }
        EXPECT_EQ(mismatches, 0);
    }

    INSTANTIATE_TEST_SUITE_P(TableSizes, GifEncoding, ::testing::Values(1, 2, 3, 5, 17, 128, 255, 256));

} // namespace
} // namespace zt3
