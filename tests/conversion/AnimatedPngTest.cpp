// Animated PNGs play on the GIF timeline, composed by ffmpeg's own APNG decoder; a broken
// one is converted as the still that viewers show.
#include "MediaFixtures.h"

#include "conversion/Preparation.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    using namespace test;

    const ScreenProfile& profile = ScreenProfile::st7735_096;

    // Rows of one solid RGBA colour, each led by filter type 0.
    std::string solidImage(int width, int height, RGBA colour)
    {
        std::string row(1, '\0');
        for (int x = 0; x < width; ++x)
            row += { static_cast<char>(colour.r), static_cast<char>(colour.g), static_cast<char>(colour.b),
                static_cast<char>(colour.a) };
        std::string rows;
        for (int y = 0; y < height; ++y)
            rows += row;
        return zlibStored(rows);
    }

    struct ApngFrame {
        int x, y, width, height;
        std::uint16_t delayNumerator, delayDenominator;
        std::uint8_t dispose, blend; // 0 none / 1 background / 2 previous; 0 source / 1 over
        RGBA colour;
    };

    struct Apng {
        int width = 160, height = 80;
        std::vector<ApngFrame> frames {};
        std::optional<RGBA> hiddenDefault {}; // a default image that is not part of the animation
        int declaredFrames = -1;            // -1: the number of frames
        bool dropLastData = false;          // the last frame loses its fdAT chunk
        bool garbleLastData = false;        // the last frame's data does not inflate
    };

    std::string apngBytes(const Apng& apng)
    {
        std::string out = "\x89PNG\r\n\x1a\n";
        out += pngChunk("IHDR", bigEndian(apng.width, 4) + bigEndian(apng.height, 4) + std::string("\x08\x06\0\0\0", 5));
        const int declared = apng.declaredFrames < 0 ? static_cast<int>(apng.frames.size()) : apng.declaredFrames;
        out += pngChunk("acTL", bigEndian(static_cast<std::uint32_t>(declared), 4) + bigEndian(0, 4));
        if (apng.hiddenDefault)
            out += pngChunk("IDAT", solidImage(apng.width, apng.height, *apng.hiddenDefault));
        std::uint32_t sequence = 0;
        for (std::size_t i = 0; i < apng.frames.size(); ++i) {
            const ApngFrame& f = apng.frames[i];
            out += pngChunk("fcTL", bigEndian(sequence++, 4) + bigEndian(f.width, 4) + bigEndian(f.height, 4)
                    + bigEndian(f.x, 4) + bigEndian(f.y, 4) + bigEndian(f.delayNumerator, 2)
                    + bigEndian(f.delayDenominator, 2) + static_cast<char>(f.dispose) + static_cast<char>(f.blend));
            const bool garbled = apng.garbleLastData && i + 1 == apng.frames.size();
            const std::string image
                = garbled ? std::string("\x78\x01not deflate data") : solidImage(f.width, f.height, f.colour);
            if (i == 0 && !apng.hiddenDefault)
                out += pngChunk("IDAT", image);
            else if (!(apng.dropLastData && i + 1 == apng.frames.size()))
                out += pngChunk("fdAT", bigEndian(sequence++, 4) + image);
        }
        return out + pngChunk("IEND", "");
    }

    // Each image of an APNG as ffmpeg's own decoder composes it, RGBA.
    std::vector<std::string> ffmpegImages(const std::filesystem::path& png)
    {
        const auto out = std::filesystem::path(png).replace_extension("rgba");
        runFFmpeg({ "-f", "apng", "-i", "file:" + png.string(), "-fps_mode", "passthrough", "-pix_fmt", "rgba", "-f",
            "rawvideo", out.string() });
        const std::string all = readWholeFile(out);
        std::vector<std::string> images;
        for (std::size_t at = 0; at + 160 * 80 * 4 <= all.size(); at += 160 * 80 * 4)
            images.push_back(all.substr(at, 160 * 80 * 4));
        return images;
    }

    // An image composited over black and truncated to RGB565, high byte first.
    std::string rgb565OverBlack(const std::string& rgba)
    {
        std::string out;
        for (std::size_t at = 0; at < rgba.size(); at += 4) {
            const auto channel = [&](int c) {
                const int value = static_cast<unsigned char>(rgba[at + c]) * static_cast<unsigned char>(rgba[at + 3]);
                return (value + 127) / 255;
            };
            const unsigned value = (channel(0) >> 3) << 11 | (channel(1) >> 2) << 5 | (channel(2) >> 3);
            out += { static_cast<char>(value >> 8), static_cast<char>(value & 0xFF) };
        }
        return out;
    }

    // Frame k shows the image on screen at k * P / 36; delays of 10 ms or less show for 100 ms.
    std::size_t imageOnScreen(const std::vector<ApngFrame>& frames, int k)
    {
        std::vector<std::int64_t> shown;
        for (const auto& f : frames) {
            const std::int64_t denominator = f.delayDenominator ? f.delayDenominator : 100;
            const std::int64_t micro = (f.delayNumerator * 1'000'000 + denominator / 2) / denominator;
            shown.push_back(micro <= 10'000 ? 100'000 : micro);
        }
        std::int64_t period = 0;
        for (const auto s : shown)
            period += s;
        std::int64_t end = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            end += shown[i];
            if (k * period < 36 * end)
                return i;
        }
        return shown.size() - 1;
    }

    const std::vector<ApngFrame> composedFrames {
        // Red canvas; a half-transparent green square blended over it, then put back
        // (dispose to previous); a blue bar that is cleared afterwards (dispose to
        // background); white over the cleared canvas, with the delays players meet.
        { 0, 0, 160, 80, 1, 10, 0, 0, { 200, 0, 0, 255 } },
        { 40, 20, 40, 40, 3, 10, 2, 1, { 0, 255, 0, 128 } },
        { 0, 30, 160, 20, 0, 0, 1, 0, { 0, 0, 255, 255 } },
        { 100, 0, 60, 80, 1, 4, 0, 1, { 255, 255, 255, 255 } },
        { 0, 0, 20, 20, 2, 100, 0, 0, { 255, 255, 0, 160 } },
    };

    TEST(AnimatedPng, FramesAreFfmpegsOwnImagesPickedByTheTimeline)
    {
        TempFolder folder;
        for (const bool hidden : { false, true }) {
            SCOPED_TRACE(hidden ? "default image hidden" : "default image is the first frame");
            Apng apng { .frames = composedFrames };
            if (hidden)
                apng.hiddenDefault = RGBA { 9, 9, 9, 255 };
            writeFile(folder / "anim.png", apngBytes(apng));
            const auto images = ffmpegImages(folder / "anim.png");
            ASSERT_EQ(images.size(), composedFrames.size());
            const PreparedMedia prepared = prepareFramedMedia(folder / "anim.png", folder / "frames.bin",
                folder / "preview.gif", ffmpegPath(), profile, {}, Framing {});
            EXPECT_TRUE(prepared.info.isAnimated);
            EXPECT_EQ(prepared.info.frameCount, 5);
            // 0.1 + 0.3 + 0.1 (a delay of 0 shows for 0.1) + 0.25 + 0.02 seconds.
            EXPECT_DOUBLE_EQ(prepared.info.duration, 0.77);
            EXPECT_TRUE(prepared.notes.empty());
            const std::string raw = readWholeFile(folder / "frames.bin");
            for (int k = 0; k < 36; ++k)
                EXPECT_TRUE(raw.substr(static_cast<std::size_t>(k) * 25'600, 25'600)
                    == rgb565OverBlack(images[imageOnScreen(composedFrames, k)]))
                    << "frame " << k << " should show image " << imageOnScreen(composedFrames, k);
        }
    }

    TEST(AnimatedPng, TheCommandPrintsItsFramesAndPeriod)
    {
        TempFolder folder;
        writeFile(folder / "anim.png", apngBytes({ .frames = composedFrames }));
        const ProcessResult result = runProcess(std::string(ZT3_BINARY_DIR) + "/bin/zt3tool",
            { "--prepare", (folder / "anim.png").string(), (folder / "f.bin").string(), (folder / "p.gif").string() });
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "frames=5 duration=0.77 size=160x80\n");
    }

    TEST(AnimatedPng, ABrokenAnimationIsTheStillViewersShowAndSaysSo)
    {
        TempFolder folder;
        const RGBA grey { 96, 96, 96, 255 };
        using Kind = ConversionNote::Kind;
        const struct {
            const char* name;
            Apng apng;
            Kind note;
            PngAnimationProblem problem;
        } cases[] = {
            { "more frames declared than given", { .frames = composedFrames, .declaredFrames = 7 },
                Kind::brokenAnimatedPng, PngAnimationProblem::frameCount },
            { "a frame without its data", { .frames = composedFrames, .dropLastData = true }, Kind::brokenAnimatedPng,
                PngAnimationProblem::frameData },
            { "a frame outside the canvas", { .frames = { composedFrames[0], { 150, 0, 20, 20, 1, 10, 0, 0, grey } } },
                Kind::brokenAnimatedPng, PngAnimationProblem::frameArea },
            // Sound chunks, but ffmpeg cannot decode a frame.
            { "frame data that does not inflate", { .frames = composedFrames, .garbleLastData = true },
                Kind::undecodableAnimatedPng, PngAnimationProblem::none },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "broken.png", apngBytes(c.apng));
            const PreparedMedia prepared = prepareFramedMedia(folder / "broken.png", folder / "frames.bin",
                folder / "preview.gif", ffmpegPath(), profile, {}, Framing {});
            EXPECT_FALSE(prepared.info.isAnimated);
            EXPECT_EQ(prepared.info.frameCount, 1);
            EXPECT_EQ(prepared.info.duration, 3.6);
            ASSERT_EQ(prepared.notes.size(), 1u);
            EXPECT_EQ(prepared.notes[0].kind, c.note);
            EXPECT_EQ(prepared.notes[0].problem, c.problem);
            // ffmpeg either fails or decodes fewer frames than the chunks announce.
            if (c.note == Kind::undecodableAnimatedPng) {
                EXPECT_TRUE(prepared.notes[0].reasonKind == ErrorKind::undecodableFile
                    || prepared.notes[0].reasonKind == ErrorKind::decodedPngImageCountDiffers);
            }
            // The default image, the first frame's red, in every frame.
            const std::string raw = readWholeFile(folder / "frames.bin");
            for (int k : { 0, 17, 35 })
                EXPECT_EQ(channelsOf(rawPixel(raw, k, 80, 40)), (RGB { 200, 0, 0 })) << k;
        }
    }

} // namespace
} // namespace zt3
