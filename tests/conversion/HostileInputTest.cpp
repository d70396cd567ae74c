// Pictures and paths that try to harm the user's files, hang the program or exhaust its
// memory, run through `zt3tool` as a script would and through inspection, which the
// window's conversion shares. Every fixture is made here.
#include "MediaFixtures.h"

#include "conversion/Inspection.h"
#include "core/AppError.h"
#include "texts/Texts.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace zt3 {
namespace {

    using namespace test;

    const std::vector<RGB> palette { { 248, 0, 0 }, { 0, 252, 0 }, { 0, 0, 248 }, { 248, 252, 0 } };

    // A complete GIF of 1x1 images on a logical screen of the given size: 43 bytes for one.
    std::string tinyGifOnScreen(std::uint16_t width, std::uint16_t height, int images = 1)
    {
        std::string gif = "GIF89a";
        gif += static_cast<char>(width & 0xFF);
        gif += static_cast<char>(width >> 8);
        gif += static_cast<char>(height & 0xFF);
        gif += static_cast<char>(height >> 8);
        gif += std::string("\x80\0\0" "\0\0\0" "\xFF\xFF\xFF", 9);        // two-colour table
        for (int image = 0; image < images; ++image) {
            gif += std::string("\x21\xF9\x04\0\x0A\0\0\0", 8);    // 10 hundredths
            gif += std::string("\x2C\0\0\0\0\x01\0\x01\0\0", 10); // a 1x1 image at 0,0
            gif += std::string("\x02\x02\x44\x01\0", 5);          // clear, 0, end
        }
        return gif + ';';
    }

    // Rewrites the frame size in a baseline JPEG's start-of-frame header.
    void patchJpegSize(std::string& jpeg, std::uint16_t width, std::uint16_t height)
    {
        const auto at = jpeg.find("\xFF\xC0", 2);
        ASSERT_NE(at, std::string::npos);
        jpeg[at + 5] = static_cast<char>(height >> 8);
        jpeg[at + 6] = static_cast<char>(height & 0xFF);
        jpeg[at + 7] = static_cast<char>(width >> 8);
        jpeg[at + 8] = static_cast<char>(width & 0xFF);
    }

    // Rewrites the size in every image spatial extent ("ispe") property of a HEIF file:
    // version and flags, then 32-bit width and height.
    void patchHeifSize(std::string& heif, std::uint32_t width, std::uint32_t height)
    {
        std::size_t count = 0;
        for (auto at = heif.find("ispe"); at != std::string::npos; at = heif.find("ispe", at + 4), ++count)
            for (int i = 0; i < 4; ++i) {
                heif.at(at + 8 + i) = static_cast<char>((width >> (24 - 8 * i)) & 0xFF);
                heif.at(at + 12 + i) = static_cast<char>((height >> (24 - 8 * i)) & 0xFF);
            }
        ASSERT_GT(count, 0u);
    }

    std::string bigEndian(std::uint64_t value, int bytes)
    {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    }

    std::string box(std::string_view type, const std::string& payload)
    {
        return bigEndian(8 + payload.size(), 4) + std::string(type) + payload;
    }

    std::string fullBox(std::string_view type, int version, int flags, const std::string& payload)
    {
        return box(type, bigEndian((std::uint32_t(version) << 24) | std::uint32_t(flags), 4) + payload);
    }

    // The whole box of `type` (size and type included) found in a HEIF file.
    std::string boxIn(const std::string& heif, std::string_view type)
    {
        const auto at = heif.find(type);
        if (at == std::string::npos || at < 4)
            throw std::runtime_error("no box " + std::string(type));
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << 8) | static_cast<unsigned char>(heif[at - 4 + i]);
        return heif.substr(at - 4, size);
    }

    // A HEIC whose primary image is a grid of width x height made of the one coded image
    // of `tileSource` (a HEIC of one image), written box by box: the grid declares its
    // size and nothing checks it against the tile until the image is decoded.
    std::string heicGrid(const std::string& tileSource, std::uint16_t width, std::uint16_t height)
    {
        const std::string hvcC = boxIn(tileSource, "hvcC");
        const std::string tileExtent = boxIn(tileSource, "ispe");
        const std::string tile = boxIn(tileSource, "mdat").substr(8);
        // Version, flags (16-bit sizes), rows - 1, columns - 1, output width and height.
        const std::string grid = std::string("\0\0\0\0", 4) + bigEndian(width, 2) + bigEndian(height, 2);
        const auto meta = [&](std::uint32_t gridOffset, std::uint32_t tileOffset) {
            const auto infe = [](int id, std::string_view type, int flags) {
                return fullBox("infe", 2, flags, bigEndian(id, 2) + bigEndian(0, 2) + std::string(type) + '\0');
            };
            const auto location = [](int id, std::uint32_t offset, std::size_t length) {
                return bigEndian(id, 2) + bigEndian(0, 2) + bigEndian(0, 4) + bigEndian(1, 2) + bigEndian(offset, 4)
                    + bigEndian(length, 4);
            };
            return fullBox("meta", 0, 0,
                fullBox("hdlr", 0, 0, std::string(4, '\0') + "pict" + std::string(13, '\0'))
                    + fullBox("pitm", 0, 0, bigEndian(1, 2))
                    + fullBox("iinf", 0, 0, bigEndian(2, 2) + infe(1, "grid", 0) + infe(2, "hvc1", 1)) // tile hidden
                    + fullBox("iref", 0, 0, box("dimg", bigEndian(1, 2) + bigEndian(1, 2) + bigEndian(2, 2)))
                    + fullBox("iloc", 0, 0,
                        std::string("\x44\x40", 2) + bigEndian(2, 2) + location(1, gridOffset, grid.size())
                            + location(2, tileOffset, tile.size()))
                    + box("iprp",
                        box("ipco", hvcC + tileExtent + fullBox("ispe", 0, 0, bigEndian(width, 4) + bigEndian(height, 4)))
                            // grid: its ispe (3); tile: hvcC (1, essential) and its ispe (2).
                            + fullBox("ipma", 0, 0,
                                bigEndian(2, 4) + bigEndian(1, 2) + std::string("\x01\x03", 2) + bigEndian(2, 2)
                                    + std::string("\x02\x81\x02", 3))));
        };
        const std::string ftyp = box("ftyp", std::string("heic\0\0\0\0mif1heic", 16));
        const auto gridOffset = static_cast<std::uint32_t>(ftyp.size() + meta(0, 0).size() + 8);
        return ftyp + meta(gridOffset, gridOffset + static_cast<std::uint32_t>(grid.size())) + box("mdat", grid + tile);
    }

    const std::string nonUtf8Name = std::string("photo \xFF\xFE\xC3") + ".";

    // One folder of fixtures, made once for the whole suite.
    class HostileInput : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            folder = new TempFolder;
            const auto& f = *folder;
            writeFile(f / "a.gif", gifBytes(16, 8, palette, { { 0, 10 }, { 1, 10 } }));
            writeFile(f / "d.gif", gifBytes(16, 8, palette, { { 2, 10 }, { 3, 10 } }));
            convertPicture(320, 80, [](int x, int) { return palette[static_cast<std::size_t>(x / 80)]; }, f / "b.png");
            convertPicture(320, 80, [](int x, int) { return palette[static_cast<std::size_t>(x / 80)]; }, f / "e.jpg");
            writeHeic(f / "c.heic", 64, 32, [](int, int) { return RGBA { 200, 10, 10, 255 }; }, false);
            std::filesystem::create_hard_link(f / "a.gif", f / "hard-link.gif");
            std::filesystem::create_symlink("a.gif", f / "soft-link.gif");
            std::filesystem::create_directory(f / "folder.gif");
            ASSERT_EQ(::mkfifo((f / "fifo.gif").c_str(), 0600), 0);
            ASSERT_EQ(::mkfifo((f / "fifo.bin").c_str(), 0600), 0);

            writeFile(f / "screen-1x65535.gif", tinyGifOnScreen(1, 65535));
            writeFile(f / "screen-16000.gif", tinyGifOnScreen(16000, 16000));
            writeFile(f / "images-10000.gif", tinyGifOnScreen(16, 16, 10'000));
            writeFile(f / "images-10001.gif", tinyGifOnScreen(16, 16, 10'001));
            std::string png = readWholeFile(f / "b.png");
            patchPngSize(png, 30000, 30000);
            writeFile(f / "huge.png", png);
            std::string jpeg = readWholeFile(f / "e.jpg");
            patchJpegSize(jpeg, 16400, 16400);
            writeFile(f / "huge.jpg", jpeg);
            std::string heic = readWholeFile(f / "c.heic");
            writeFile(f / "grid.heic", heicGrid(heic, 64, 32));
            writeFile(f / "huge-grid.heic", heicGrid(heic, 32000, 32000));
            patchHeifSize(heic, 32000, 32000);
            writeFile(f / "huge.heic", heic);

            runFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=32x16:rate=5:duration=0.6", "-plays", "0", "-f", "apng",
                (f / "anim.png").string() });
            std::filesystem::copy_file(f / "anim.png", f / "anim-png.gif");
            runFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=32x16:rate=5:duration=0.6", "-c:v", "libwebp_anim",
                "-loop", "0", (f / "anim.webp").string() });
            std::filesystem::copy_file(f / "anim.webp", f / "anim-webp.gif");

            std::filesystem::copy_file(f / "b.png", f / (nonUtf8Name + "png"));
            std::filesystem::copy_file(f / "e.jpg", f / (nonUtf8Name + "jpg"));
            // Cut short in its last scan: decoders warn ("Corrupt JPEG data") and carry on.
            jpeg = readWholeFile(f / "e.jpg");
            writeFile(f / "damaged.jpg", jpeg.substr(0, jpeg.size() - 40));

            writeFile(f / "twice.bin", std::string(2 * 921'600, '\x11'));
        }
        static void TearDownTestSuite() { delete folder; }

        static std::map<std::string, std::string> snapshot()
        {
            std::map<std::string, std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(folder->path()))
                files[entry.path().filename().string()] = entry.is_regular_file() && !entry.is_symlink()
                    ? readWholeFile(entry.path())
                    : "";
            return files;
        }

        static TempFolder* folder;
    };
    TempFolder* HostileInput::folder = nullptr;

    struct CommandResult {
        int status;
        std::string out;
        std::string err;
    };

    // Runs zt3tool in the fixture folder, its two streams kept apart; `timeout` turns a
    // hang into a failure (status 124) instead of a stuck suite.
    CommandResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& arguments)
    {
        const auto streams = std::filesystem::temp_directory_path() / ("zt3-streams-" + std::to_string(::getpid()));
        std::filesystem::create_directory(streams);
        std::vector<std::string> shellArguments { "-c",
            "cd \"$1\" && out=$2 && shift 2 && exec timeout 120 \"$@\" >\"$out/stdout\" 2>\"$out/stderr\" </dev/null",
            "sh", folder.string(), streams.string(), std::string(ZT3_BINARY_DIR) + "/bin/zt3tool" };
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        const ProcessResult result = runProcess("/bin/sh", shellArguments);
        CommandResult command { result.status, readWholeFile(streams / "stdout"), readWholeFile(streams / "stderr") };
        std::filesystem::remove_all(streams);
        return command;
    }

    const std::string distinctMessage = "源文件、动画镜像和预览 GIF 必须是三个不同的文件。";

    struct CommandCase {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out; // standard output, or the start of standard error when the run fails
        bool leavesFolderAlone; // nothing written, nothing changed
        // For a run that succeeds, how its standard error starts and ends: empty, or one
        // warning line of what a damaged source lacks.
        std::pair<std::string, std::string> warning {};
    };

    void PrintTo(const CommandCase& value, std::ostream* out) { *out << value.name; }

    class HostileCommand : public HostileInput, public ::testing::WithParamInterface<CommandCase> { };

    TEST_P(HostileCommand, EndsWithItsAnswerAndHarmsNoFile)
    {
        const auto& param = GetParam();
        const auto before = snapshot();
        const CommandResult result = runTool(folder->path(), param.arguments);
        EXPECT_EQ(result.status, param.status) << result.err;
        if (param.status == 0) {
            EXPECT_EQ(result.out, param.out);
            const auto& [start, end] = param.warning;
            if (start.empty()) {
                EXPECT_EQ(result.err, "");
            } else {
                EXPECT_TRUE(result.err.starts_with(start) && result.err.ends_with(end)
                    && result.err.size() >= start.size() + end.size()
                    && std::count(result.err.begin(), result.err.end(), '\n') == 1)
                    << result.err;
            }
        } else {
            // The sentence names the file it is about first (--prepare makes it absolute);
            // that the three files must differ is about no single one.
            const std::string& file = param.arguments[1];
            const std::string named = param.out == distinctMessage ? ""
                : (param.arguments[0] == "--prepare" ? (folder->path() / file).string() : file) + "：";
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "error: " + named + param.out + "\n");
        }
        const auto after = snapshot();
        if (param.leavesFolderAlone) {
            EXPECT_EQ(after, before);
            return;
        }
        for (const auto& [name, bytes] : before) {
            if (name.find(".out.") == std::string::npos) { // the run's own outputs may be replaced
                EXPECT_EQ(after.at(name), bytes) << name;
            }
        }
    }

    const std::string unreadableMessage = "无法读取这个文件。";

    INSTANTIATE_TEST_SUITE_P(Prepare, HostileCommand,
        ::testing::Values(
            CommandCase { "GifAsItsOwnRaw", { "--prepare", "a.gif", "a.gif", "p.gif" }, 1, distinctMessage, true },
            CommandCase { "PngAsItsOwnRaw", { "--prepare", "b.png", "b.png", "p.gif" }, 1, distinctMessage, true },
            CommandCase { "HeicAsItsOwnRaw", { "--prepare", "c.heic", "c.heic", "p.gif" }, 1, distinctMessage, true },
            CommandCase { "SourceAsPreview", { "--prepare", "a.gif", "raw.bin", "./a.gif" }, 1, distinctMessage, true },
            CommandCase { "RawAsPreview", { "--prepare", "d.gif", "out.gif", "out.gif" }, 1, distinctMessage, true },
            CommandCase { "RawAsPreviewSpeltTwoWays", { "--prepare", "d.gif", "folder.gif/../out.gif", "./out.gif" }, 1,
                distinctMessage, true },
            CommandCase { "HardLinkToTheSource", { "--prepare", "a.gif", "hard-link.gif", "p.gif" }, 1,
                distinctMessage, true },
            CommandCase { "SymbolicLinkToTheSource", { "--prepare", "soft-link.gif", "a.gif", "p.gif" }, 1,
                distinctMessage, true },
            CommandCase { "FifoSource", { "--prepare", "fifo.gif", "raw.bin", "p.gif" }, 1, unreadableMessage, true },
            CommandCase { "DevZeroSource", { "--prepare", "/dev/zero", "raw.bin", "p.gif" }, 1, unreadableMessage,
                true },
            CommandCase { "FolderSource", { "--prepare", "folder.gif", "raw.bin", "p.gif" }, 1, unreadableMessage,
                true },
            CommandCase { "ThinGifScreen", { "--prepare", "screen-1x65535.gif", "raw.bin", "p.gif" }, 1,
                "图片尺寸过大：1×65535 像素铺满屏幕需放大到 160×10485600 像素，上限为 100000000 像素。", true },
            CommandCase { "HugeGifScreen", { "--prepare", "screen-16000.gif", "raw.bin", "p.gif" }, 1,
                "图片尺寸过大：16000×16000 像素，上限为 100000000 像素。", true },
            CommandCase { "HugePngHeader", { "--prepare", "huge.png", "raw.bin", "p.gif" }, 1,
                "图片尺寸过大：30000×30000 像素，上限为 100000000 像素。", true },
            CommandCase { "HugeJpegHeader", { "--prepare", "huge.jpg", "raw.bin", "p.gif" }, 1,
                "图片尺寸过大：16400×16400 像素，上限为 100000000 像素。", true },
            CommandCase { "HugeHeicHeader", { "--prepare", "huge.heic", "raw.bin", "p.gif" }, 1,
                "图片尺寸过大：32000×32000 像素，上限为 100000000 像素。", true },
            CommandCase { "TooManyImages", { "--prepare", "images-10001.gif", "raw.bin", "p.gif" }, 1,
                "动画帧数过多：共 10001 帧，上限为 10000 帧。", true },
            CommandCase { "HugeHeicGrid", { "--prepare", "huge-grid.heic", "raw.bin", "p.gif" }, 1,
                "图片尺寸过大：32000×32000 像素，上限为 100000000 像素。", true },
            CommandCase { "HeicGridWithinTheLimitConverts", { "--prepare", "grid.heic", "grid.out.bin", "grid.out.gif" },
                0, "frames=1 duration=3.6 size=64x32\n", false },
            CommandCase { "AnimatedWebp", { "--prepare", "anim.webp", "raw.bin", "p.gif" }, 1,
                "不支持动画 WebP 图片，请先将它转换为 GIF。", true },
            CommandCase { "AnimatedWebpNamedGif", { "--prepare", "anim-webp.gif", "raw.bin", "p.gif" }, 1,
                "不支持动画 WebP 图片，请先将它转换为 GIF。", true },
            CommandCase { "PngWithANameThatIsNotUtf8", { "--prepare", nonUtf8Name + "png", "png.out.bin", "png.out.gif" },
                0, "frames=1 duration=3.6 size=320x80\n", false },
            CommandCase { "JpegWithANameThatIsNotUtf8",
                { "--prepare", nonUtf8Name + "jpg", "jpg.out.bin", "jpg.out.gif" }, 0,
                "frames=1 duration=3.6 size=320x80\n", false },
            // The libraries' own complaints stay off standard error, which holds only the
            // warning of the rows that have no data.
            CommandCase { "DamagedJpegWarnsInOneLineOnly",
                { "--prepare", "damaged.jpg", "damaged.out.bin", "damaged.out.gif" }, 0,
                "frames=1 duration=3.6 size=320x80\n", false,
                { "warning: 文件不完整：图片数据提前结束，只读到前 ", "% 的行。\n" } }),
        [](const auto& info) { return std::string(info.param.name); });

    INSTANTIATE_TEST_SUITE_P(Transform, HostileCommand,
        ::testing::Values(
            CommandCase { "FifoInput", { "--transform", "fifo.bin", "out.bin", "1" }, 1, unreadableMessage, true },
            CommandCase { "DevZeroInput", { "--transform", "/dev/zero", "out.bin", "1" }, 1, unreadableMessage, true },
            CommandCase { "LongFileGivesItsWholeLength", { "--transform", "twice.bin", "out.bin", "1" }, 1,
                "动画镜像必须正好是 921600 字节；实际为 1843200。", true }),
        [](const auto& info) { return std::string(info.param.name); });

    // The window's conversion starts with inspection: the same refusals reach it.
    TEST_F(HostileInput, InspectionRefusesWhatCannotEndOrIsTooLarge)
    {
        const struct {
            std::filesystem::path path;
            std::string message;
        } cases[] = {
            { folder->path() / "fifo.gif", unreadableMessage },
            { "/dev/zero", unreadableMessage },
            { folder->path() / "screen-16000.gif", "图片尺寸过大：16000×16000 像素，上限为 100000000 像素。" },
            { folder->path() / "huge.heic", "图片尺寸过大：32000×32000 像素，上限为 100000000 像素。" },
            { folder->path() / "anim-webp.gif", "不支持动画 WebP 图片，请先将它转换为 GIF。" },
        };
        for (const auto& c : cases) {
            try {
                inspectMedia(c.path);
                ADD_FAILURE() << c.path << " accepted";
            } catch (const AppError& error) {
                EXPECT_EQ(describeBytes(error), c.message) << c.path;
            }
        }
    }

    // An animated PNG is recognised by its content, whatever its name, and animates: three
    // frames of a fifth of a second each.
    TEST_F(HostileInput, AnimatedPngIsAnAnimationWhateverItsName)
    {
        for (const char* name : { "anim.png", "anim-png.gif" }) {
            const auto info = inspectMedia(folder->path() / name);
            EXPECT_EQ(info.size.width, 32) << name;
            EXPECT_EQ(info.size.height, 16) << name;
            EXPECT_EQ(info.frameCount, 3) << name;
            EXPECT_TRUE(info.isAnimated) << name;
            EXPECT_DOUBLE_EQ(info.duration, 0.6) << name;
        }
    }

    TEST_F(HostileInput, AnimationOfTheMostImagesAllowedIsMeasured)
    {
        const auto info = inspectMedia(folder->path() / "images-10000.gif");
        EXPECT_EQ(info.frameCount, 10'000);
        EXPECT_EQ(info.duration, 1000.0);
    }

    TEST_F(HostileInput, NamesThatAreNotUtf8AreInspectedByTheirBytes)
    {
        for (const char* extension : { "png", "jpg" }) {
            const auto info = inspectMedia(folder->path() / (nonUtf8Name + extension));
            EXPECT_EQ(info.size.width, 320) << extension;
            EXPECT_EQ(info.size.height, 80) << extension;
        }
    }

    // A JPEG turned by its EXIF orientation is converted as it is shown: 320x80, left half
    // red, recorded as turned a quarter clockwise, shows 80x320 with red on top, so the
    // middle of the screen is red above and blue below.
    TEST(PictureOrientation, JpegExifOrientationIsHonoured)
    {
        TempFolder folder;
        convertPicture(320, 80, [](int x, int) { return x < 160 ? RGB { 255, 0, 0 } : RGB { 0, 0, 255 }; },
            folder / "plain.jpg");
        const std::string jpeg = readWholeFile(folder / "plain.jpg");
        // APP1 "Exif", a big-endian TIFF header and one entry: orientation (0x0112) = 6.
        const std::string exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
        const std::string app1 = std::string("\xFF\xE1\0", 3) + static_cast<char>(exif.size() + 2) + exif;
        writeFile(folder / "turned.jpg", jpeg.substr(0, 2) + app1 + jpeg.substr(2));
        const CommandResult result = runTool(folder.path(), { "--prepare", "turned.jpg", "raw.bin", "preview.gif" });
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "frames=1 duration=3.6 size=80x320\n"); // upright, as it is converted
        const std::string raw = readWholeFile(folder / "raw.bin");
        for (const int x : { 10, 80, 150 }) {
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, 15)), { 255, 0, 0 }, 40)) << x;
            EXPECT_TRUE(near(channelsOf(rawPixel(raw, 35, x, 65)), { 0, 0, 255 }, 40)) << x;
        }
    }

} // namespace
} // namespace zt3
