// Broken and odd files through `zt3tool --prepare`: each is refused with one Chinese
// "error: ..." line saying what is wrong, and nothing else on standard error; one whose
// data ends early converts, with one "warning: ..." line saying what it lacks.
#include "MediaFixtures.h"

#include "conversion/Inspection.h"
#include "conversion/SourceDamage.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

namespace zt3 {
namespace {

    using namespace test;

    const std::string undecodable = "无法解码这个文件：它可能已损坏，或使用了不支持的编码。";
    const std::string damagedPng = "图片文件已损坏，无法读取。";
    const std::string damagedJpeg = "JPEG 文件已损坏，无法读取。";
    const std::string arithmeticJpeg = "不支持算术编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。";
    const std::string losslessJpeg = "不支持无损编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。";
    const std::string twelveBitJpeg = "不支持每通道 12 位的 JPEG 图片，请先将它另存为 8 位 JPEG 或 PNG。";

    const std::string damagedGif
        = "GIF 文件已部分损坏：FFmpeg 解码出 4 帧，而文件中有 5 帧。请用图像编辑器打开这个 GIF 并重新保存，再用新文件试一次。";

    struct CommandResult {
        int status;
        std::string out;
        std::string err;
    };

    CommandResult prepare(const TempFolder& folder, const std::string& source)
    {
        const std::vector<std::string> arguments { "-c", "cd \"$1\" && exec \"$2\" --prepare \"$3\" o.bin o.gif >.out 2>.err",
            "sh", folder.path().string(), std::string(ZT3_BINARY_DIR) + "/bin/zt3tool", source };
        const ProcessResult result = runProcess("/bin/sh", arguments);
        CommandResult command { result.status, readWholeFile(folder / ".out"), readWholeFile(folder / ".err") };
        std::filesystem::remove(folder / ".out");
        std::filesystem::remove(folder / ".err");
        return command;
    }

    // A JPEG whose first frame header is changed: its marker (C0 + kind) and its sample precision.
    void writeJpegOfKind(const std::string& jpeg, const std::filesystem::path& target, char kind, char precision)
    {
        std::string changed = jpeg;
        const std::size_t frame = changed.find("\xff\xc0");
        ASSERT_NE(frame, std::string::npos);
        changed[frame + 1] = static_cast<char>(0xC0 + kind);
        changed[frame + 4] = precision;
        writeFile(target, changed);
    }

    // Five frames, the third placed beyond the right edge of the screen: the file's
    // structure holds five images, ffmpeg's decoder refuses that one.
    std::string gifWithAFrameOffTheScreen()
    {
        std::string gif = gifBytes(16, 8, { { 200, 9, 9 }, { 9, 200, 9 } }, std::vector<GifFrame>(5, GifFrame { 1, 10 }));
        const std::string descriptor("\x2C\0\0\0\0\x10\0\x08\0\0", 10);
        std::size_t at = 0;
        for (int image = 0; image < 3; ++image)
            at = gif.find(descriptor, image == 0 ? 0 : at + 1);
        gif[at + 1] = 100; // left
        return gif;
    }

    TEST(DamagedFile, EachIsRefusedWithOneLineInTheUsersWords)
    {
        TempFolder folder;
        const auto made = runProcess("/usr/bin/python3", { ZT3_SOURCE_DIR "/scripts/make-huge-chunk-pngs.py", folder.path().string() });
        ASSERT_EQ(made.status, 0) << made.output;

        convertPicture(64, 32, [](int x, int) { return RGB { static_cast<unsigned char>(x * 4), 9, 9 }; }, folder / "whole.png");
        const std::string png = readWholeFile(folder / "whole.png");
        std::string badData = png;
        badData.replace(badData.find("IDAT") + 4, 12, std::string(12, '\xff'));
        writeFile(folder / "bad-data.png", badData);

        convertPicture(64, 32, [](int, int) { return RGB { 200, 9, 9 }; }, folder / "whole.jpg");
        const std::string jpeg = readWholeFile(folder / "whole.jpg");
        writeJpegOfKind(jpeg, folder / "arithmetic.jpg", 9, 8);
        writeJpegOfKind(jpeg, folder / "lossless.jpg", 3, 8);
        writeJpegOfKind(jpeg, folder / "twelve-bit.jpg", 0, 12);
        writeFile(folder / "cut-before-frame.jpg", jpeg.substr(0, 30));
        writeFile(folder / "frame-off-the-screen.gif", gifWithAFrameOffTheScreen());

        const std::vector<std::pair<std::string, std::string>> cases {
            { "huge_zTXt_chunk.png", damagedPng },
            { "huge_tEXt_chunk.png", damagedPng },
            { "huge_iTXt_chunk.png", damagedPng },
            { "huge_sCAL_chunk.png", damagedPng },
            { "huge_sPLT_chunk.png", damagedPng },
            { "huge_pCAL_chunk.png", damagedPng },
            { "bad-data.png", undecodable },
            { "arithmetic.jpg", arithmeticJpeg },
            { "lossless.jpg", losslessJpeg },
            { "twelve-bit.jpg", twelveBitJpeg },
            { "cut-before-frame.jpg", damagedJpeg },
            { "frame-off-the-screen.gif", damagedGif },
        };
        for (const auto& [name, message] : cases) {
            SCOPED_TRACE(name);
            const CommandResult result = prepare(folder, name);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            // The line names the source, made absolute, before the reason.
            EXPECT_EQ(result.err, "error: " + (folder / name).string() + "：" + message + "\n");
            EXPECT_FALSE(std::filesystem::exists(folder / "o.bin"));
            EXPECT_FALSE(std::filesystem::exists(folder / "o.gif"));
        }
        // The untouched pictures still convert, with nothing on standard error.
        for (const char* name : { "whole.png", "whole.jpg" }) {
            const CommandResult result = prepare(folder, name);
            EXPECT_EQ(result.status, 0) << name;
            EXPECT_EQ(result.err, "") << name;
        }
    }

    // A picture cut inside its data converts as ffmpeg decodes it: exit 0, the result line
    // as for any picture, and one warning on standard error with what the file lacks (the
    // rows with data as the conversion measures them, the images the GIF has whole).
    TEST(DamagedFile, APictureCutShortConvertsWithOneWarningLine)
    {
        TempFolder folder;
        convertPicture(96, 200, [](int x, int y) {
            const unsigned value = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
            return RGB { static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16), 9 };
        }, folder / "whole.jpg");
        const std::string jpeg = readWholeFile(folder / "whole.jpg");
        writeFile(folder / "cut.jpg", jpeg.substr(0, jpeg.size() * 6 / 10));
        const OpenedFile cut(openRegularFile(folder / "cut.jpg"));
        const std::atomic<bool> never = false;
        const auto damage = findSourceDamage(cut.fd(), inspectOpenedMedia(cut.fd()), never);
        ASSERT_TRUE(damage);
        ASSERT_GT(damage->rowsPercent, 0);
        ASSERT_LT(damage->rowsPercent, 100);

        const CommandResult picture = prepare(folder, "cut.jpg");
        EXPECT_EQ(picture.status, 0);
        EXPECT_EQ(picture.out, "frames=1 duration=3.6 size=96x200\n");
        EXPECT_EQ(picture.err,
            "warning: 文件不完整：图片数据提前结束，只读到前 " + std::to_string(damage->rowsPercent) + "% 的行。\n");

        runFFmpeg({ "-f", "lavfi", "-i", "cellauto=s=64x48:rate=10", "-frames:v", "12", (folder / "whole.gif").string() });
        const std::string gif = readWholeFile(folder / "whole.gif");
        writeFile(folder / "half.gif", gif.substr(0, gif.size() / 2));
        const CommandResult animation = prepare(folder, "half.gif");
        EXPECT_EQ(animation.status, 0);
        std::smatch frames;
        ASSERT_TRUE(std::regex_match(animation.out, frames, std::regex("frames=(\\d+) duration=[0-9.]+ size=64x48\n")))
            << animation.out;
        EXPECT_LT(std::stoi(frames[1]), 12);
        EXPECT_EQ(animation.err, "warning: 文件不完整：GIF 在结尾之前中断，只有 " + frames[1].str() + " 帧可读。\n");
        EXPECT_TRUE(std::filesystem::exists(folder / "o.bin"));
    }

    // What ffmpeg makes of a picture: its pixels as RGB24.
    std::string decodedByFFmpeg(const TempFolder& folder, const std::string& name)
    {
        const auto target = folder / (name + ".rgb");
        runFFmpeg({ "-f", "image2pipe", "-i", "file:" + (folder / name).string(), "-f", "rawvideo", "-pix_fmt",
            "rgb24", target.string() });
        const std::string pixels = std::filesystem::exists(target) ? readWholeFile(target) : "";
        std::filesystem::remove(target);
        return pixels;
    }

    // Files that look damaged to a strict reader but that the decoder reads: each converts,
    // to the very raw image of the file it was made from.
    TEST(DamagedFile, WhatTheDecoderReadsConverts)
    {
        TempFolder folder;
        const auto colours = [](int x, int y) { return RGB { static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 8), 120 }; };
        convertPicture(64, 32, colours, folder / "whole.jpg");
        convertPicture(64, 32, colours, folder / "whole.png");
        // JPEG-LS, lossless, so its pixels are the PNG's.
        runFFmpeg({ "-i", (folder / "whole.png").string(), "-c:v", "jpegls", "-f", "image2", (folder / "lossless.jpg").string() });
        const std::string jpeg = readWholeFile(folder / "whole.jpg");
        const std::string png = readWholeFile(folder / "whole.png");
        const std::size_t tables = jpeg.find("\xff\xdb");
        ASSERT_NE(tables, std::string::npos);
        const auto jpegWith = [&](const std::string& before) {
            return jpeg.substr(0, tables) + before + jpeg.substr(tables);
        };
        // Photoshop's resources, an odd number of bytes padded outside their segment, then
        // Adobe's colour transform.
        const std::string resources = std::string("Photoshop 3.0\0", 14) + "8BIM" + std::string("\x04\x04\0\0", 4)
            + bigEndian(5, 4) + std::string("\x1c\x01\x5a\x00\x03", 5);
        const std::string photoshop = "\xff\xed" + bigEndian(static_cast<std::uint32_t>(resources.size() + 2), 2)
            + resources + std::string(1, '\0') + "\xff\xee" + bigEndian(14, 2) + "Adobe"
            + std::string("\x00\x64\x80\x00\x00\x00\x01", 7);
        std::string headerSum = png;
        headerSum[29] = static_cast<char>(headerSum[29] ^ 0x55); // IHDR's checksum
        std::string textSum = png;
        textSum.insert(33, pngChunk("tEXt", std::string("Comment\0hi", 10)));
        textSum[33 + 8 + 10] = static_cast<char>(textSum[33 + 8 + 10] ^ 0x55);

        const struct {
            const char* name;
            std::string bytes;
            const char* original;
        } cases[] = {
            // Stray bytes between two segments, as some cameras write them.
            { "junk-before-marker.jpg", jpegWith(std::string("\x00\x11\x22\x33", 4)), "whole.jpg" },
            // An Adobe segment whose length leaves its last three bytes out.
            { "short-adobe.jpg", jpegWith("\xff\xee" + bigEndian(11, 2) + "Adobe" + std::string("\x00\x64\x00\x00\x00\x00\x01", 7)),
                "whole.jpg" },
            { "photoshop.jpg", jpegWith(photoshop), "whole.jpg" },
            { "jpeg-ls.jpg", readWholeFile(folder / "lossless.jpg"), "whole.png" },
            // Checksums, which the decoder does not check.
            { "header-checksum.png", headerSum, "whole.png" },
            { "text-checksum.png", textSum, "whole.png" },
        };
        for (const char* original : { "whole.jpg", "whole.png" }) {
            const CommandResult result = prepare(folder, original);
            ASSERT_EQ(result.status, 0) << original << result.err;
            std::filesystem::rename(folder / "o.bin", folder / (std::string(original) + ".bin"));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / c.name, c.bytes);
            EXPECT_EQ(decodedByFFmpeg(folder, c.name), decodedByFFmpeg(folder, c.original));
            const CommandResult result = prepare(folder, c.name);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, "frames=1 duration=3.6 size=64x32\n");
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(std::filesystem::exists(folder / "o.bin")
                && readWholeFile(folder / "o.bin") == readWholeFile(folder / (std::string(c.original) + ".bin")));
            std::filesystem::remove(folder / "o.bin");
        }
    }

} // namespace
} // namespace zt3
