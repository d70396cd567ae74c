// `zt3tool --prepare` run as a user runs it: relative paths from a working folder,
// standard output, standard error and the exit status read separately.
#include "MediaFixtures.h"

#include "core/FileIO.h"
#include "conversion/Inspection.h"
#include "conversion/Preparation.h"
#include "core/ProcessRunner.h"
#include "support/StoppedCommit.h"

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <memory>

namespace zt3 {
namespace {

    using namespace test;

    struct CommandResult {
        int status;
        std::string out;
        std::string err;
    };

    // `launcher` starts zt3tool (valgrind, say) when given.
    CommandResult runPrepare(const TempFolder& folder, const std::vector<std::string>& arguments,
        const std::vector<std::string>& launcher = {})
    {
        // The shell only moves into the folder and splits the two streams into files.
        std::vector<std::string> shellArguments { "-c", "cd \"$1\" && shift && exec \"$@\" >.stdout 2>.stderr", "sh",
            folder.path().string() };
        shellArguments.insert(shellArguments.end(), launcher.begin(), launcher.end());
        shellArguments.insert(shellArguments.end(), { std::string(ZT3_BINARY_DIR) + "/bin/zt3tool", "--prepare" });
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        const ProcessResult result = runProcess("/bin/sh", shellArguments);
        CommandResult command { result.status, readWholeFile(folder / ".stdout"), readWholeFile(folder / ".stderr") };
        std::filesystem::remove(folder / ".stdout");
        std::filesystem::remove(folder / ".stderr");
        return command;
    }

    const std::vector<RGB> palette { { 248, 0, 0 }, { 0, 252, 0 }, { 0, 0, 248 }, { 248, 252, 0 } };

    RGB columns(int x, int)
    {
        return palette[static_cast<std::size_t>(x * 4 / 320)];
    }

    TEST(PrepareCommand, EveryKindOfPictureAsAUserRunsIt)
    {
        TempFolder folder;
        writeFile(folder / "clip.gif", gifBytes(48, 24, palette, std::vector<GifFrame>(12, GifFrame { 1, 10 })));
        writeFile(folder / "short.gif", gifBytes(30, 20, palette, { { 0, 2 }, { 1, 20 } }));
        // Delays of 1 hundredth play as 10, so the loop lasts a second.
        writeFile(folder / "fast.gif", gifBytes(30, 20, palette, std::vector<GifFrame>(10, GifFrame { 2, 1 })));
        convertPicture(320, 80, columns, folder / "columns.png");
        convertPicture(320, 80, columns, folder / "photo.jpg");
        const auto encoded = runProcess("/usr/bin/heif-enc",
            { "-q", "85", "-o", (folder / "PHOTO.HEIC").string(), (folder / "columns.png").string() });
        ASSERT_EQ(encoded.status, 0) << encoded.output;
        std::filesystem::copy_file(folder / "PHOTO.HEIC", folder / "picture.heif");
        const struct {
            const char* source;
            const char* line;
        } cases[] = {
            { "clip.gif", "frames=12 duration=1.2 size=48x24\n" },
            { "short.gif", "frames=2 duration=0.22 size=30x20\n" },
            { "fast.gif", "frames=10 duration=1.0 size=30x20\n" },
            { "columns.png", "frames=1 duration=3.6 size=320x80\n" },
            { "photo.jpg", "frames=1 duration=3.6 size=320x80\n" },
            { "PHOTO.HEIC", "frames=1 duration=3.6 size=320x80\n" },
            { "picture.heif", "frames=1 duration=3.6 size=320x80\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.source);
            const CommandResult result = runPrepare(folder, { c.source, "frames.bin", "preview.gif", "st7735-096" });
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, c.line);
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(std::filesystem::file_size(folder / "frames.bin"), 921'600u);
            EXPECT_EQ(inspectMedia(folder / "preview.gif").frameCount, 36);
            for (const auto& name : fileNamesIn(folder.path()))
                EXPECT_FALSE(name.starts_with(".zt3-")) << "intermediate left: " << name;
        }
    }

    // How zt3tool is started to have its memory checked: under valgrind, whose error ends
    // it with status 99, its report in the working folder's `log`. A build with
    // AddressSanitizer checks itself (and cannot run under valgrind), though not the reads
    // inside Qt's own libraries, which valgrind sees.
    std::vector<std::string> memoryChecker([[maybe_unused]] const std::string& log)
    {
#if defined(__SANITIZE_ADDRESS__)
        return {};
#else
        return { "/usr/bin/valgrind", "-q", "--error-exitcode=99", "--log-file=" + log };
#endif
    }

    // Pictures with text chunks or few bits a pixel, as people's files have them, and one
    // left to Qt's image readers: each converts, and the program then ends with status 0
    // and nothing on standard error. (Image plugins once loaded on a reading thread were
    // freed twice at exit, which aborted the program after its result line.)
    TEST(PrepareCommand, PicturesWithTextOrFewBitsEndCleanly)
    {
        TempFolder folder;
        writeFile(folder / "grey.png", greyPngWithText(40, 20));
        convertPicture(40, 20, columns, folder / "plain.png");
        std::string texted = readWholeFile(folder / "plain.png");
        texted.insert(33, pngChunk("tEXt", std::string("Software\0zt3", 12)) + pngChunk("iTXt", std::string("Title\0\0\0zh\0\0", 12) + "图"));
        writeFile(folder / "texted.png", texted);
        writeFile(folder / "page.tif", multiPageTiffBytes({ { 40, 20 } }));
        for (const char* name : { "grey.png", "texted.png", "page.tif" }) {
            SCOPED_TRACE(name);
            const CommandResult result
                = runPrepare(folder, { name, "frames.bin", "preview.gif" }, memoryChecker(".memory-check"));
            const std::filesystem::path report = folder / ".memory-check";
            EXPECT_EQ(result.status, 0) << (std::filesystem::exists(report) ? readWholeFile(report) : "");
            std::filesystem::remove(report);
            EXPECT_EQ(result.out, "frames=1 duration=3.6 size=40x20\n");
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(std::filesystem::file_size(folder / "frames.bin"), 921'600u);
        }
    }

    // libheif's width of a file's primary picture as the file gives it, before decoding.
    int heifStoredWidth(const std::filesystem::path& path)
    {
        const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
        heif_image_handle* handle = nullptr;
        if (heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok
            || heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
            return -1;
        const int width = heif_image_handle_get_width(handle);
        heif_image_handle_release(handle);
        return width;
    }

    // A HEIF without its size box ('ispe'), which libheif decodes all the same, converts to
    // the raw image of the same file with it; a turned one takes its turned size.
    TEST(PrepareCommand, AHeifWithoutItsSizeBoxConvertsAsWithIt)
    {
        TempFolder folder;
        const auto pixel = [](int x, int y) {
            return RGBA { static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 8), 60, 255 };
        };
        writeHeic(folder / "plain.heic", 64, 32, pixel, false);
        writeHeic(folder / "turned.heic", 64, 32, pixel, false, heif_orientation_rotate_90_cw);
        const struct {
            const char* name;
            const char* line;
        } cases[] = {
            { "plain.heic", "frames=1 duration=3.6 size=64x32\n" },
            { "turned.heic", "frames=1 duration=3.6 size=32x64\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The box's type is renamed to one that no reader knows, so that libheif finds
            // no size; everything else stays where it was.
            std::string bytes = readWholeFile(folder / c.name);
            int renamed = 0;
            for (auto at = bytes.find("ispe"); at != std::string::npos; at = bytes.find("ispe", at + 4), ++renamed)
                bytes.replace(at, 4, "xspe");
            ASSERT_GT(renamed, 0);
            const std::string unsized = std::string("unsized-") + c.name;
            writeFile(folder / unsized, bytes);
            EXPECT_EQ(heifStoredWidth(folder / unsized), 0);

            const CommandResult withSize = runPrepare(folder, { c.name, "with.bin", "with.gif" });
            const CommandResult withoutSize = runPrepare(folder, { unsized, "without.bin", "without.gif" });
            EXPECT_EQ(withSize.out, c.line);
            EXPECT_EQ(withoutSize.status, 0);
            EXPECT_EQ(withoutSize.out, c.line);
            EXPECT_EQ(withoutSize.err, "");
            ASSERT_TRUE(std::filesystem::exists(folder / "without.bin"));
            EXPECT_TRUE(readWholeFile(folder / "without.bin") == readWholeFile(folder / "with.bin"));
            std::filesystem::remove(folder / "without.bin");
        }
    }

    TEST(PrepareCommand, NamesThatLookLikeOptionsOrHoldQuotesAndSpaces)
    {
        TempFolder folder;
        for (const std::string name : { "-i", "-y in space", "it's \"quoted\"", "动画 素材", "file:x" }) {
            SCOPED_TRACE(name);
            writeFile(folder / (name + ".gif"), gifBytes(16, 8, palette, { { 0, 5 }, { 1, 5 } }));
            const CommandResult result = runPrepare(folder, { name + ".gif", name + ".bin", name + " preview.gif" });
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, "frames=2 duration=0.1 size=16x8\n");
            EXPECT_EQ(std::filesystem::file_size(folder / (name + ".bin")), 921'600u);
            EXPECT_TRUE(std::filesystem::exists(folder / (name + " preview.gif")));
        }
    }

    TEST(PrepareCommand, FailuresGoToStandardErrorWithStatusOne)
    {
        TempFolder folder;
        writeFile(folder / "notes.txt", "shopping list\n");
        writeFile(folder / "frames.bin", "old");
        convertPicture(320, 80, columns, folder / "columns.png");
        const struct {
            std::vector<std::string> arguments;
            std::string err;
        } cases[] = {
            { { "notes.txt", "frames.bin", "p.gif" }, "error: " + (folder / "notes.txt").string() + "：文件中没有可用图像。\n" },
            { { "missing.gif", "frames.bin", "p.gif" }, "error: " + (folder / "missing.gif").string() + "：无法读取这个文件。\n" },
            { { ".", "frames.bin", "p.gif" }, "error: " + (folder / ".").string() + "：无法读取这个文件。\n" },
            { { "columns.png", "frames.bin", "p.gif", "ST7735-096" }, "error: 未知屏幕布局。\n" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments.front());
            const CommandResult result = runPrepare(folder, c.arguments);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(readWholeFile(folder / "frames.bin"), "old");
            EXPECT_FALSE(std::filesystem::exists(folder / "p.gif"));
        }
    }

    // Whatever stops a run (an output folder that is missing, a disk that fills up, a
    // preview that is read-only), the earlier raw image stays byte for byte, nothing of
    // the run is left, and standard error holds one line.
    TEST(PrepareCommand, AFailedRunLeavesTheEarlierRawImageByteIdentical)
    {
        TempFolder folder;
        convertPicture(320, 80, columns, folder / "columns.png");
        const std::string earlier(921'600, '\x5a');
        const struct {
            const char* name;
            std::string shellPrefix; // run before zt3tool in the same shell
            std::string preview;
            std::string errStart;
        } cases[] = {
            { "missing preview folder", "", "nofolder/p.gif", "error: 文件或文件夹不存在：" },
            // A limit on the size of written files: the write of the new raw image fails as
            // on a full disk.
            { "write fails half-way", "ulimit -f 500; trap '' XFSZ; ", "p.gif", "error: 超出文件大小限制：" },
            { "read-only preview", "chmod 0444 ro.gif; ", "ro.gif", "error: 无法写入输出文件（没有写入权限）：" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "keep.bin", earlier);
            writeFile(folder / "ro.gif", "read-only");
            const std::vector<std::string> shellArguments { "-c",
                "cd \"$1\" && " + c.shellPrefix + "exec \"$2\" --prepare columns.png keep.bin \"$3\" >.stdout 2>.stderr",
                "sh", folder.path().string(), std::string(ZT3_BINARY_DIR) + "/bin/zt3tool", c.preview };
            const ProcessResult result = runProcess("/bin/sh", shellArguments);
            const std::string err = readWholeFile(folder / ".stderr");
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(readWholeFile(folder / ".stdout"), "");
            EXPECT_TRUE(err.starts_with(c.errStart)) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_TRUE(readWholeFile(folder / "keep.bin") == earlier);
            EXPECT_EQ(readWholeFile(folder / "ro.gif"), "read-only");
            std::filesystem::remove(folder / ".stdout");
            std::filesystem::remove(folder / ".stderr");
            std::filesystem::remove(folder / "ro.gif");
            EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "columns.png", "keep.bin" }));
        }
    }

    // A run killed between the renames of its raw image and its preview (here in another
    // folder) leaves a mixed pair; the next run to the same outputs finishes it before any
    // work, so even a run that then fails (a source that is no picture) leaves the whole
    // new pair of the killed one, and nothing hidden beside them.
    TEST(PrepareCommand, TheNextRunFinishesARunKilledBetweenItsRenames)
    {
        TempFolder folder;
        std::filesystem::create_directory(folder / "sub");
        writeFile(folder / "clip.gif", gifBytes(48, 24, palette, std::vector<GifFrame>(12, GifFrame { 1, 10 })));
        convertPicture(320, 80, columns, folder / "columns.png");
        writeFile(folder / "notes.txt", "not a picture\n");
        const auto& profile = ScreenProfile::st7735_096;
        const auto raw = folder / "frames.bin", preview = folder / "sub" / "preview.gif";
        prepareMediaFiles(folder / "columns.png", raw, preview, ffmpegPath(), profile);
        const std::string newRaw = readWholeFile(raw), newPreview = readWholeFile(preview);

        // Step 0: the journal is on disk; 1: the raw image in place; 2: both; 3: only the journal.
        for (std::size_t step = 0; step <= 3; ++step) {
            SCOPED_TRACE(step);
            ASSERT_EQ(runPrepare(folder, { "clip.gif", "frames.bin", "sub/preview.gif" }).status, 0);
            ASSERT_NE(readWholeFile(raw), newRaw);
            ASSERT_TRUE(testing::stoppedAtCommitStep(
                step, [&] { prepareMediaFiles(folder / "columns.png", raw, preview, ffmpegPath(), profile); }));
            if (step == 1) {
                EXPECT_TRUE(readWholeFile(preview) != newPreview); // mixed until the next run
            }

            const CommandResult failed = runPrepare(folder, { "notes.txt", "frames.bin", "sub/preview.gif" });
            EXPECT_EQ(failed.status, 1);
            EXPECT_TRUE(readWholeFile(raw) == newRaw);
            EXPECT_TRUE(readWholeFile(preview) == newPreview);
            EXPECT_EQ(fileNamesIn(folder.path()),
                (std::vector<std::string> { "clip.gif", "columns.png", "frames.bin", "notes.txt", "sub" }));
            EXPECT_EQ(fileNamesIn(folder / "sub"), std::vector<std::string> { "preview.gif" });
        }
    }

} // namespace
} // namespace zt3
