// Broken and odd files through `zt3tool --prepare`: each is refused with one Chinese
// "error: ..." line saying what is wrong, and nothing else on standard error.
#include "MediaFixtures.h"

#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    using namespace test;

    const std::string undecodable = "无法解码这个文件：它可能已损坏，或使用了不支持的编码。";
    const std::string damagedPng = "图片文件已损坏，无法读取。";
    const std::string damagedJpeg = "JPEG 文件已损坏，无法读取。";
    const std::string arithmeticJpeg = "不支持算术编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。";
    const std::string losslessJpeg = "不支持无损编码的 JPEG 图片，请先将它另存为普通 JPEG 或 PNG。";
    const std::string twelveBitJpeg = "不支持每通道 12 位的 JPEG 图片，请先将它另存为 8 位 JPEG 或 PNG。";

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
        };
        for (const auto& [name, message] : cases) {
            SCOPED_TRACE(name);
            const CommandResult result = prepare(folder, name);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "error: " + message + "\n");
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

} // namespace
} // namespace zt3
