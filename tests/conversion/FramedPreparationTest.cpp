// Framed conversions end to end: `zt3tool --prepare` with framing options against ffmpeg
// cutting and scaling the same window, and one transparency rule for every format.
#include "MediaFixtures.h"

#include "conversion/DecodedSource.h"
#include "conversion/Preparation.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace zt3 {
namespace {

    using namespace test;

    const ScreenProfile& profile = ScreenProfile::st7735_096;

    // Runs the built tool with --prepare ahead of the given arguments; the tool's path comes from
    // a compile-time definition.
    ProcessResult runPrepare(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all { "--prepare" };
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runProcess(std::string(ZT3_BINARY_DIR) + "/bin/zt3tool", all);
    }

    // 6x6 cells of random colours: any misplaced window or wrong filter shows at once.
    RGB cells(int x, int y)
    {
        // The seed depends only on the cell, so all 36 pixels of a 6x6 cell share one colour: x
        // from 0 to 5 and y from 0 to 5 give seed 0, x = 6 gives seed 1.
        std::mt19937 generator(static_cast<unsigned>((y / 6) * 1000 + x / 6));
        return { static_cast<unsigned char>(generator()), static_cast<unsigned char>(generator()),
            static_cast<unsigned char>(generator()) };
    }

    // Levels of the three channels of an RGB565 value.
    std::array<int, 3> levelsOf(std::uint16_t value)
    {
        // Red takes the top 5 bits, green the middle 6 and blue the low 5.
        return { value >> 11, (value >> 5) & 63, value & 31 };
    }

    // Smooth scaling rounds to the nearest level and nearest-neighbour truncates: 200 on a
    // 31-level channel gives (6200 + 127) / 255 = 24 when rounded, but 200 >> 3 = 25 when
    // truncated.
    std::uint16_t quantised(const unsigned char* rgb, bool rounded)
    {
        const auto level = [&](int channel, int top) {
            return rounded ? (rgb[channel] * top + 127) / 255 : rgb[channel] >> (top == 63 ? 2 : 3);
        };
        return static_cast<std::uint16_t>(level(0, 31) << 11 | level(1, 63) << 5 | level(2, 31));
    }

    struct FramedCase {
        const char* name;
        std::vector<std::string> options;
        std::string ffmpegFilter; // the same window cut and scaled by ffmpeg
        bool rounded;             // smooth scaling rounds to the nearest level
    };

    TEST(FramedPreparation, MatchesFFmpegCuttingAndScalingTheSameWindow)
    {
        TempFolder folder;
        convertPicture(960, 600, cells, folder / "cells.png");
        // The largest 2:1 window of 960x600 is 960x480; zoom 2 centred on (240, 180)
        // is 480x240 at (0, 60). Contained, the picture is 128x80 between bars of 16.
        const FramedCase cases[] = {
            { "nearest zoomed", { "--zoom", "2", "--focus", "0.25,0.3" },
                "crop=480:240:0:60,scale=160:80:flags=neighbor", false },
            { "smooth zoomed", { "--scale", "smooth", "--zoom", "2", "--focus", "0.25,0.3" },
                "crop=480:240:0:60,scale=160:80:flags=lanczos", true },
            { "smooth centred", { "--scale", "smooth" }, "crop=960:480:0:60,scale=160:80:flags=lanczos", true },
            { "smooth contained on a colour", { "--scale", "smooth", "--fit", "contain", "--background", "204080" },
                "scale=128:80:flags=lanczos,pad=160:80:16:0:color=0x204080", true },
        };
        // Each case writes frames.bin over the previous case's file.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::string> arguments { (folder / "cells.png").string(), (folder / "frames.bin").string(),
                (folder / "preview.gif").string() };
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const ProcessResult result = runPrepare(arguments);
            ASSERT_EQ(result.status, 0) << result.output;
            // The tool reports the picture's own size, not the screen's, whatever the framing.
            EXPECT_EQ(result.output, "frames=1 duration=3.6 size=960x600\n");
            runFFmpeg({ "-i", (folder / "cells.png").string(), "-vf", c.ffmpegFilter + ",format=rgb24", "-f",
                "rawvideo", (folder / "reference.rgb24").string() });
            const std::string reference = readWholeFile(folder / "reference.rgb24");
            const std::string raw = readWholeFile(folder / "frames.bin");
            ASSERT_EQ(reference.size(), 160u * 80 * 3);
            // Mean absolute difference in levels per channel, divided by the pixel count as it is
            // summed.
            std::array<double, 3> error {};
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 160; ++x) {
                    const auto* rgb = reinterpret_cast<const unsigned char*>(reference.data()) + 3 * (y * 160 + x);
                    const auto expected = levelsOf(quantised(rgb, c.rounded));
                    const auto actual = levelsOf(rawPixel(raw, 0, x, y));
                    for (int channel = 0; channel < 3; ++channel)
                        error[channel] += std::abs(expected[channel] - actual[channel]) / (160.0 * 80);
                }
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_LE(error[channel], 1.0) << "channel " << channel;
            // A frame is 160 x 80 x 2 = 25,600 bytes; the two parts are equal only if the file
            // ends exactly one frame after frame 35 and that last frame repeats the first.
            EXPECT_EQ(raw.substr(0, 25'600), raw.substr(35 * 25'600)); // a still: every frame the same
        }
    }

    // Left half transparent, hiding a different colour in each quarter; right half four
    // opaque colours that RGB565 and a GIF palette hold exactly.
    RGBA halfTransparent(int x, int y)
    {
        // The hidden colours differ between the top and bottom quarters, so any hidden colour that
        // leaks through shows as a wrong, uneven pixel.
        if (x < 160)
            return y < 80 ? RGBA { 255, 0, 255, 0 } : RGBA { 0, 255, 255, 0 };
        // 248 and 252 are 31 and 63 levels with their low bits zero, so RGB565 packing keeps these
        // colours exactly.
        const bool top = y < 80, left = x < 240;
        return top ? (left ? RGBA { 248, 0, 0, 255 } : RGBA { 0, 252, 0, 255 })
                   : (left ? RGBA { 0, 0, 248, 255 } : RGBA { 248, 252, 0, 255 });
    }

    // A PAM file with an RGB_ALPHA tuple type: four bytes per pixel, rows from the top, with no
    // padding.
    std::string pamBytes(int width, int height, RGBA (*pixelAt)(int, int))
    {
        std::string out = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height)
            + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const RGBA p = pixelAt(x, y);
                out += { static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b), static_cast<char>(p.a) };
            }
        return out;
    }

    TEST(FramedPreparation, TransparencyShowsTheBackgroundInEveryFormat)
    {
        TempFolder folder;
        // 320x160 is already 2:1, so the whole picture fills the screen at half size and screen
        // pixel (x, y) shows the picture near (2x, 2y).
        writeFile(folder / "picture.pam", pamBytes(320, 160, halfTransparent));
        runFFmpeg({ "-i", (folder / "picture.pam").string(), "-pix_fmt", "rgba", (folder / "picture.png").string() });
        // The palette keeps an entry for transparency, and pixels with alpha below 128 take it, so
        // the hidden colours never reach the GIF.
        runFFmpeg({ "-i", (folder / "picture.pam").string(), "-filter_complex",
            "split[a][b];[b]palettegen=reserve_transparent=1[p];[a][p]paletteuse=alpha_threshold=128",
            (folder / "picture.gif").string() });
        writeHeic(folder / "picture.heic", 320, 160, halfTransparent, true);

        for (const RGB background : { RGB { 0, 0, 0 }, RGB { 48, 96, 160 } }) {
            Framing framing;
            framing.background = { background[0], background[1], background[2] };
            std::map<std::string, std::string> raws;
            for (const char* name : { "picture.png", "picture.gif", "picture.heic" }) {
                prepareFramedMedia(folder / name, folder / "frames.bin", folder / "preview.gif", ffmpegPath(), profile,
                    {}, framing);
                raws[name] = readWholeFile(folder / "frames.bin");
            }
            // Lossless formats give the same bytes; the HEIC, coded lossily, the same colours.
            EXPECT_TRUE(raws["picture.png"] == raws["picture.gif"]);
            // Samples the centre of every 8x8 block of the screen.
            for (int y = 4; y < 80; y += 8)
                for (int x = 4; x < 160; x += 8) {
                    // Screen column 80 is picture column 160, where the transparent half meets the
                    // opaque colours.
                    if (x >= 76 && x <= 84)
                        continue; // the edge of the transparent half, which lossy coding smears
                    const RGBA source = halfTransparent(2 * x, 2 * y);
                    // A fully transparent source pixel must show the background, whichever colour
                    // it hides.
                    const RGB expected = source.a == 0 ? background : RGB { source.r, source.g, source.b };
                    for (const auto& [name, raw] : raws)
                        EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, y)), expected, name == "picture.heic" ? 24 : 7))
                            << name << " at " << x << "," << y;
                }
        }
    }

    // Peak signal-to-noise ratio in dB over all values, 10 log10(255² n / sum of squared
    // differences); it reads the reference only at the values' indices, so the reference must be
    // at least as long, and equal inputs give a zero sum and an infinite result.
    double psnr(const std::vector<int>& values, const std::string& reference)
    {
        double squares = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double difference = values[i] - static_cast<unsigned char>(reference[i]);
            squares += difference * difference;
        }
        return 10 * std::log10(255.0 * 255.0 * static_cast<double>(values.size()) / squares);
    }

    // The panel's colours of the first frame of a raw image: each level widened by bit replication.
    std::vector<int> panelColours(const std::string& raw)
    {
        // Bit replication maps the top level to 255: a 5-bit 31 gives 248 | 7 = 255, and 16 gives
        // 128 | 4 = 132; a 6-bit 63 gives 252 | 3 = 255.
        std::vector<int> values;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x) {
                const auto levels = levelsOf(rawPixel(raw, 0, x, y));
                values.insert(values.end(), { levels[0] << 3 | levels[0] >> 2, levels[1] << 2 | levels[1] >> 4,
                                                levels[2] << 3 | levels[2] >> 2 });
            }
        return values;
    }

    // Smooth scaling of a detailed photo-like picture comes within 2 dB of a Lanczos
    // reference's own RGB565 floor; nearest-neighbour, which aliases, does not.
    TEST(FramedPreparation, SmoothScalingReachesTheLanczosReferenceOnDetailedPictures)
    {
        TempFolder folder;
        // A large noisy, slightly blurred picture, saved as a JPEG, has fine detail that 15:1
        // nearest-neighbour sampling aliases.
        runFFmpeg({ "-f", "lavfi", "-i", "mandelbrot=size=2400x1800:maxiter=200,noise=alls=12:allf=t,gblur=sigma=0.8",
            "-frames:v", "1", "-q:v", "3", (folder / "photo.jpg").string() });
        // The largest 2:1 window of 2400x1800 is 2400x1200, centred at y = (1800 - 1200) / 2 =
        // 300, as the tool's default framing chooses.
        runFFmpeg({ "-i", (folder / "photo.jpg").string(), "-vf",
            "crop=2400:1200:0:300,scale=160:80:flags=lanczos+accurate_rnd+full_chroma_int,format=rgb24", "-f",
            "rawvideo", (folder / "reference.rgb24").string() });
        const std::string reference = readWholeFile(folder / "reference.rgb24");
        ASSERT_EQ(reference.size(), 160u * 80 * 3);
        // The reference rounded to RGB565, two bytes per pixel with the high byte first, as one
        // raw frame.
        std::string packed;
        for (std::size_t i = 0; i < reference.size(); i += 3) {
            const std::uint16_t value = quantised(reinterpret_cast<const unsigned char*>(reference.data()) + i, true);
            packed += { static_cast<char>(value >> 8), static_cast<char>(value & 0xFF) };
        }
        // The best score any RGB565 picture close to the reference reaches: the cost of packing
        // alone.
        const double floor = psnr(panelColours(packed), reference);

        std::map<std::string, double> reached;
        for (const std::string scale : { "smooth", "nearest" }) {
            const ProcessResult result = runPrepare({ (folder / "photo.jpg").string(), (folder / "frames.bin").string(),
                (folder / "preview.gif").string(), "--scale", scale });
            ASSERT_EQ(result.status, 0) << result.output;
            reached[scale] = psnr(panelColours(readWholeFile(folder / "frames.bin")), reference);
        }
        // Smooth must come within 2 dB of that floor and nearest must fall short of it, so this
        // test also fails if the two methods come out the same.
        EXPECT_GE(reached["smooth"], floor - 2) << "floor " << floor;
        EXPECT_LT(reached["nearest"], floor - 2) << "floor " << floor;
    }

    // A JPEG's working pictures take a quicker way through ffmpeg's scaler; they must be
    // the very bytes of scaling straight to RGBA, whatever the JPEG's colour sampling.
    TEST(FramedPreparation, JpegWorkingPicturesAreFFmpegsOwnScalingToRgba)
    {
        TempFolder folder;
        for (const std::string sampling : { "yuvj420p", "yuvj422p", "yuvj444p", "gray" }) {
            SCOPED_TRACE(sampling);
            const auto photo = folder / ("photo-" + sampling + ".jpg");
            runFFmpeg({ "-f", "lavfi", "-i", "testsrc2=size=1500x1100,noise=alls=20:allf=t", "-frames:v", "1",
                "-pix_fmt", sampling, "-q:v", "3", photo.string() });
            // A still JPEG must decode to exactly one working picture, whose width and height set
            // the reference scaling below.
            const DecodedSource decoded = decodeSource(photo, ffmpegPath(), profile, folder.path(), {});
            ASSERT_EQ(decoded.pictures.size(), 1u);
            const RGBAPicture& picture = decoded.pictures.front();
            // Area scaling with accurate rounding and full chroma interpolation, straight to RGBA,
            // the path the working picture must match byte for byte.
            runFFmpeg({ "-i", photo.string(), "-vf",
                "scale=" + std::to_string(picture.width) + ":" + std::to_string(picture.height)
                    + ":flags=area+accurate_rnd+full_chroma_int,format=rgba",
                "-f", "rawvideo", (folder / "reference.rgba").string() });
            const std::string reference = readWholeFile(folder / "reference.rgba");
            ASSERT_EQ(reference.size(), picture.rgba.size());
            // The comparison casts each char to an unsigned byte so that values above 127 compare
            // equal.
            EXPECT_TRUE(std::equal(reference.begin(), reference.end(), picture.rgba.begin(),
                [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
        }
    }

    TEST(FramedPreparation, BadOptionsAreRefusedWithOneLineBeforeAnythingIsRead)
    {
        TempFolder folder;
        const struct {
            std::vector<std::string> options;
            std::string err;
            // Each case not written as 2 expects status 1.
            int status = 1; // 2: the line itself is written wrongly
        } cases[] = {
            { { "--zoom", "0" }, "error: --zoom 必须是 1 到 8 之间的数。\n" },
            { { "--scale", "lanczos" }, "error: --scale 只能是 nearest 或 smooth。\n" },
            { { "st7735-096", "--background", "red" }, "error: --background 必须是六位十六进制颜色 RRGGBB，例如 1A2B3C。\n" },
            { { "ST7735-096", "--dither" }, "error: 未知屏幕布局。\n" },
            { { "--focus" }, "error: 选项 --focus 缺少取值。用法见 zt3tool --help。\n", 2 },
            { { "--zoom=0" }, "error: --zoom 必须是 1 到 8 之间的数。\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.err);
            // The source does not exist: the options are judged first.
            std::vector<std::string> arguments { (folder / "missing.png").string(), (folder / "frames.bin").string(),
                (folder / "preview.gif").string() };
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            // The redirections apply left to right: stderr goes to the captured stdout, then
            // stdout goes to /dev/null, so only the error line is captured; "sh" fills $0 and the
            // tool's arguments follow as $@.
            const ProcessResult result = runProcess("/bin/sh",
                [&] {
                    std::vector<std::string> shell { "-c", "exec \"$@\" 2>&1 >/dev/null", "sh",
                        std::string(ZT3_BINARY_DIR) + "/bin/zt3tool", "--prepare" };
                    shell.insert(shell.end(), arguments.begin(), arguments.end());
                    return shell;
                }());
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.output, c.err);
            // The folder stays empty: nothing is written, not even a temporary file, when the
            // options are refused.
            EXPECT_EQ(fileNamesIn(folder.path()), std::vector<std::string> {});
        }
    }

    // A framing chosen later writes the image and every preview together: when one of them
    // cannot be written, the earlier files all stay as they were; otherwise all are new.
    TEST(FramedPreparation, AFramingWrittenLaterReplacesEveryFileOrNone)
    {
        TempFolder folder;
        // A folder where the turned preview should go makes that one write fail after the other
        // files have been prepared.
        std::filesystem::create_directory(folder / "turned-folder.gif");
        // Exactly one screen's worth of bytes, each 0x5a, so a written image is easy to tell from
        // the old text.
        const std::string rgb565(static_cast<std::size_t>(profile.byteCount()), '\x5a');
        const struct {
            const char* name;
            std::filesystem::path turned;
            bool written;
        } cases[] = {
            { "a turned preview that is a folder", folder / "turned-folder.gif", false },
            { "every file writable", folder / "turned.gif", true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "frames.bin", "old image");
            writeFile(folder / "preview.gif", "old preview");
            try {
                writeAnimationFiles(rgb565, folder / "frames.bin", folder / "preview.gif", profile,
                    { { OrientationCompensation::rotate180, c.turned } });
                EXPECT_TRUE(c.written) << "no error";
            } catch (const std::system_error& error) {
                EXPECT_FALSE(c.written) << error.what();
            }
            EXPECT_EQ(readWholeFile(folder / "frames.bin") == rgb565, c.written);
            EXPECT_EQ(readWholeFile(folder / "preview.gif") == "old preview", !c.written);
            EXPECT_EQ(std::filesystem::is_regular_file(folder / "turned.gif"), c.written);
        }
        // Lists every file left across both cases: the blocking folder remains, turned.gif comes
        // from the writable case, and no temporary file is left behind.
        EXPECT_EQ(fileNamesIn(folder.path()),
            (std::vector<std::string> { "frames.bin", "preview.gif", "turned-folder.gif", "turned.gif" }));
    }

} // namespace
} // namespace zt3
