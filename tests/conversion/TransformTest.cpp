/*
 * Checks the RGB565 animation transform against a per-pixel reference: for each orientation, every
 * output pixel must equal the input pixel at the mirrored or turned coordinates in the same frame,
 * located through the profile's pixelOffset. Seeded random images feed the in-memory call, and the
 * file-to-file call is compared with it. Further cases cover wrong lengths, input and output being
 * the same string or path, and platform file errors that must leave the folder as it was. The
 * atomic writer's permissions and its refusal of a pipe are checked too.
 */
#include "core/AppError.h"
#include "core/FileIO.h"
#include "conversion/Transform.h"
#include "support/TemporaryFolder.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>

namespace zt3 {
namespace {

    // Used by every test except the odd-sized one; the offsets below show frames of 160 by 80
    // pixels at two bytes each.
    const ScreenProfile& profile = ScreenProfile::st7735_096;

    // A fixed seed makes each image the same on every run, so a failure repeats. The default size
    // is 36 frames of 25,600 bytes, the only length this profile accepts.
    std::string randomImage(std::size_t size = 921'600, unsigned seed = 1)
    {
        std::mt19937 generator(seed);
        std::string image(size, '\0');
        // Each byte takes the low eight bits of one draw, so a pixel moved to the wrong place is
        // unlikely to compare equal by chance.
        for (auto& byte : image)
            byte = static_cast<char>(generator());
        return image;
    }

    std::string transformed(const std::string& input, OrientationCompensation orientation)
    {
        std::string output;
        // The output starts empty; the call gives it its size, as ReusedOutputBufferIsResized
        // checks.
        transformRGB565InMemory(input, output, orientation, profile);
        return output;
    }

    std::string pixelAt(const std::string& image, int frame, int x, int y)
    {
        // Two bytes because each RGB565 pixel is 16 bits; comparing them as a string also checks
        // their order.
        return image.substr(profile.pixelOffset(frame, x, y), 2);
    }

    std::string lengthMessage(std::size_t actual)
    {
        // The expected length error, with the actual size filled in; the required size is fixed to
        // match this profile.
        return "动画镜像必须正好是 921600 字节；实际为 " + std::to_string(actual) + "。";
    }

    TEST(AnimationImage, PixelOffsetsFollowFrameRowColumn)
    {
        // Rows within a frame, frames back to back: pixel (x, y) of frame f starts at f × 25,600 +
        // y × 320 + x × 2. For (159, 79) in frame 0 that is 79 × 320 + 318 = 25,598; frame 35 adds
        // 35 × 25,600, giving 921,598, the image's last pixel.
        EXPECT_EQ(profile.pixelOffset(0, 0, 0), 0u);
        EXPECT_EQ(profile.pixelOffset(0, 159, 79), 25'598u);
        EXPECT_EQ(profile.pixelOffset(35, 159, 79), 921'598u);
        EXPECT_EQ(profile.pixelOffset(1, 0, 0), 25'600u);
        EXPECT_EQ(profile.pixelOffset(0, 0, 1), 320u);
    }

    // One orientation with the source coordinate it must read for each output coordinate;
    // functions let identity and reversal share one shape.
    struct SourcePixelCase {
        OrientationCompensation orientation;
        std::function<int(int)> sourceX;
        std::function<int(int)> sourceY;
    };

    // Names the case in test output by its orientation number rather than printing the
    // std::function members.
    void PrintTo(const SourcePixelCase& value, std::ostream* out) { *out << number(value.orientation); }

    class SourcePixel : public ::testing::TestWithParam<SourcePixelCase> { };

    // Every output pixel of every frame is the two bytes, in their order, of the input
    // pixel that the orientation names, in the same frame.
    TEST_P(SourcePixel, EveryPixelComesFromItsSourceInTheSameFrame)
    {
        const auto& param = GetParam();
        const auto input = randomImage();
        const auto output = transformed(input, param.orientation);
        ASSERT_EQ(output.size(), input.size());
        int mismatches = 0;
        // Counting rather than asserting per pixel gives one failure instead of up to 460,800.
        for (int frame = 0; frame < profile.frameCount; ++frame)
            for (int y = 0; y < profile.height; ++y)
                for (int x = 0; x < profile.width; ++x)
                    if (pixelAt(output, frame, x, y) != pixelAt(input, frame, param.sourceX(x), param.sourceY(y)))
                        ++mismatches;
        EXPECT_EQ(mismatches, 0);
    }

    // The lambdas use 159 and 79, the last column and row, so these cases hold only for a 160 by
    // 80 profile.
    INSTANTIATE_TEST_SUITE_P(Transform, SourcePixel,
        ::testing::Values(
            SourcePixelCase { OrientationCompensation::normal, [](int x) { return x; }, [](int y) { return y; } },
            SourcePixelCase {
                OrientationCompensation::rotate180, [](int x) { return 159 - x; }, [](int y) { return 79 - y; } },
            SourcePixelCase {
                OrientationCompensation::mirrorHorizontal, [](int x) { return 159 - x; }, [](int y) { return y; } },
            SourcePixelCase {
                OrientationCompensation::mirrorVertical, [](int x) { return x; }, [](int y) { return 79 - y; } }),
        [](const auto& info) { return std::to_string(number(info.param.orientation)); });

    // Sizes that are not a multiple of any vector width take the one-by-one path too.
    TEST(Transform, OddSizedLayoutsMovePixelsLikeTheReference)
    {
        // Small layouts unlike the main profile, down to a single pixel, checked against a
        // reference that takes the source coordinate from each profile's own width and height.
        for (const ScreenProfile odd : { ScreenProfile { "odd", 13, 3, 2 }, ScreenProfile { "odd", 1, 1, 1 },
                 ScreenProfile { "odd", 17, 5, 3 }, ScreenProfile { "odd", 8, 2, 1 } }) {
            const auto input = randomImage(static_cast<std::size_t>(odd.byteCount()), 5);
            for (const auto orientation : allOrientations) {
                std::string output;
                transformRGB565InMemory(input, output, orientation, odd);
                // rotate180 turns both axes and each mirror turns one; with normal neither turns,
                // so sx and sy equal x and y.
                const bool turnsX = orientation == OrientationCompensation::rotate180
                    || orientation == OrientationCompensation::mirrorHorizontal;
                const bool turnsY = orientation == OrientationCompensation::rotate180
                    || orientation == OrientationCompensation::mirrorVertical;
                for (int frame = 0; frame < odd.frameCount; ++frame)
                    for (int y = 0; y < odd.height; ++y)
                        for (int x = 0; x < odd.width; ++x) {
                            // With width 13, output x = 0 reads source x = 12.
                            const int sx = turnsX ? odd.width - 1 - x : x;
                            const int sy = turnsY ? odd.height - 1 - y : y;
                            // Stops at the first wrong pixel; the message names the layout and
                            // orientation.
                            ASSERT_EQ(output.substr(odd.pixelOffset(frame, x, y), 2),
                                input.substr(odd.pixelOffset(frame, sx, sy), 2))
                                << odd.width << "x" << odd.height << " orientation " << number(orientation);
                        }
            }
        }
    }

    TEST(Transform, NormalIsTheInputByteForByte)
    {
        const auto input = randomImage();
        EXPECT_EQ(transformed(input, OrientationCompensation::normal), input);
    }

    TEST(Transform, Rotate180StartsEachFrameWithItsLastPixel)
    {
        const auto input = randomImage();
        const auto output = transformed(input, OrientationCompensation::rotate180);
        for (int frame = 0; frame < profile.frameCount; ++frame) {
            // Each frame is reversed on its own: if the whole image were reversed, frame 0 would
            // start with the last pixel of frame 35.
            const auto frameStart = static_cast<std::size_t>(frame) * profile.bytesPerFrame();
            EXPECT_EQ(output.substr(frameStart, 2), input.substr(frameStart + profile.bytesPerFrame() - 2, 2));
        }
    }

    TEST(Transform, EachOrientationUndoesItselfAndTheMirrorsMakeTheTurn)
    {
        const auto input = randomImage();
        // Every orientation is its own inverse, so applying it twice gives the input back.
        for (const auto orientation : allOrientations)
            EXPECT_EQ(transformed(transformed(input, orientation), orientation), input) << number(orientation);
        // Mirroring across both axes in turn equals the half turn.
        EXPECT_EQ(transformed(transformed(input, OrientationCompensation::mirrorHorizontal),
                      OrientationCompensation::mirrorVertical),
            transformed(input, OrientationCompensation::rotate180));
    }

    TEST(Transform, SameStringAsInputAndOutputReadsTheUnchangedInput)
    {
        const auto input = randomImage();
        std::string image = input;
        // Input and output are one string; the result must still equal the out-of-place transform,
        // which holds only if no source pixel is overwritten before it is read.
        transformRGB565InMemory(image, image, OrientationCompensation::rotate180, profile);
        EXPECT_EQ(image, transformed(input, OrientationCompensation::rotate180));
    }

    TEST(Transform, ReusedOutputBufferIsResized)
    {
        const auto input = randomImage();
        // Whatever the buffer held, its size must end up equal to the input's.
        std::string output = "stale";
        transformRGB565InMemory(input, output, OrientationCompensation::mirrorVertical, profile);
        EXPECT_EQ(output.size(), input.size());
    }

    class WrongLength : public ::testing::TestWithParam<std::size_t> { };

    TEST_P(WrongLength, IsRefusedInMemoryForEveryOrientation)
    {
        const auto input = randomImage(GetParam());
        for (const auto orientation : allOrientations) {
            std::string output;
            try {
                transformRGB565InMemory(input, output, orientation, profile);
                // Reached only when no exception was thrown.
                ADD_FAILURE() << "accepted " << GetParam() << " bytes";
            } catch (const AppError& error) {
                EXPECT_EQ(describeBytes(error), lengthMessage(GetParam()));
            }
        }
    }

    TEST_P(WrongLength, IsRefusedFromAFileAndLeavesTheOutputAlone)
    {
        testing::TemporaryFolder folder;
        atomicWriteFile(folder / "in.bin", randomImage(GetParam()));
        // An existing file at an output path shows that a refused input does not replace it.
        atomicWriteFile(folder / "old.bin", "previous content");
        for (const auto orientation : allOrientations) {
            try {
                transformRGB565(folder / "in.bin", folder / "new.bin", orientation, profile);
                ADD_FAILURE() << "accepted " << GetParam() << " bytes";
            } catch (const AppError& error) {
                EXPECT_EQ(describeBytes(error), lengthMessage(GetParam()));
            }
            // Writing onto an existing output is refused too; after the loop old.bin keeps its
            // text and new.bin was never made.
            EXPECT_THROW(transformRGB565(folder / "in.bin", folder / "old.bin", orientation, profile), AppError);
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "new.bin"));
        EXPECT_EQ(readWholeFile(folder / "old.bin"), "previous content");
    }

    // Empty, one byte, one short, one over, and two whole images.
    INSTANTIATE_TEST_SUITE_P(Transform, WrongLength, ::testing::Values(0u, 1u, 921'599u, 921'601u, 2u * 921'600u));

    TEST(Transform, FileToFileMatchesTheInMemoryTransform)
    {
        testing::TemporaryFolder folder;
        const auto input = randomImage();
        atomicWriteFile(folder / "in.bin", input);
        for (const auto orientation : allOrientations) {
            transformRGB565(folder / "in.bin", folder / "out.bin", orientation, profile);
            // out.bin is overwritten on each pass, so each orientation is compared with its own
            // in-memory result.
            EXPECT_EQ(readWholeFile(folder / "out.bin"), transformed(input, orientation)) << number(orientation);
        }
        // Reading must leave the source file as it was.
        EXPECT_EQ(readWholeFile(folder / "in.bin"), input);
    }

    TEST(Transform, InputAndOutputMayBeTheSamePath)
    {
        testing::TemporaryFolder folder;
        const auto input = randomImage();
        const auto path = folder / "image.bin";
        atomicWriteFile(path, input);
        transformRGB565(path, path, OrientationCompensation::mirrorHorizontal, profile);
        EXPECT_EQ(readWholeFile(path), transformed(input, OrientationCompensation::mirrorHorizontal));
        // One entry only: no temporary or second copy stays beside the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }

    // Builders for the input and output paths inside the test folder, the error code the platform
    // must give, and which path its message must contain.
    struct FileFailureCase {
        const char* name;
        std::function<std::filesystem::path(const testing::TemporaryFolder&)> input;
        std::function<std::filesystem::path(const testing::TemporaryFolder&)> output;
        std::errc expected;
        bool namesInput; // the error concerns the input rather than the output
    };

    void PrintTo(const FileFailureCase& value, std::ostream* out) { *out << value.name; }

    class FileFailure : public ::testing::TestWithParam<FileFailureCase> { };

    // Platform failures pass through with the platform's text and the path, and leave
    // the folder as it was: no output, no temporary file.
    TEST_P(FileFailure, PassesThePlatformErrorOnAndWritesNothing)
    {
        const auto& param = GetParam();
        testing::TemporaryFolder folder;
        atomicWriteFile(folder / "good.bin", randomImage());
        std::filesystem::create_directory(folder / "folder");
        atomicWriteFile(folder / "plain-file", "x");
        // Three entries before the call: good.bin, the empty folder and plain-file; the count
        // afterwards must match.
        const auto before = std::distance(std::filesystem::recursive_directory_iterator(folder.path()), {});
        const auto input = param.input(folder);
        const auto output = param.output(folder);
        try {
            transformRGB565(input, output, OrientationCompensation::rotate180, profile);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(param.expected)) << error.what();
            const auto named = param.namesInput ? input : output;
            // The chosen path must appear in what(), so the user can tell which file failed.
            EXPECT_NE(std::string(error.what()).find(named.string()), std::string::npos) << error.what();
        }
        EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder.path()), {}), before);
        EXPECT_TRUE(std::filesystem::is_directory(folder / "folder"));
    }

    // Each case meets one platform error: a missing file, a folder where a file is expected, a
    // missing parent, or a parent that is a regular file.
    INSTANTIATE_TEST_SUITE_P(Transform, FileFailure,
        ::testing::Values(
            FileFailureCase { "MissingInput", [](auto& f) { return f / "missing.bin"; },
                [](auto& f) { return f / "out.bin"; }, std::errc::no_such_file_or_directory, true },
            FileFailureCase { "InputIsAFolder", [](auto& f) { return f / "folder"; },
                [](auto& f) { return f / "out.bin"; }, std::errc::is_a_directory, true },
            FileFailureCase { "OutputInAMissingFolder", [](auto& f) { return f / "good.bin"; },
                [](auto& f) { return f / "absent" / "out.bin"; }, std::errc::no_such_file_or_directory, false },
            FileFailureCase { "OutputUnderAPlainFile", [](auto& f) { return f / "good.bin"; },
                [](auto& f) { return f / "plain-file" / "out.bin"; }, std::errc::not_a_directory, false },
            FileFailureCase { "OutputIsAFolder", [](auto& f) { return f / "good.bin"; },
                [](auto& f) { return f / "folder"; }, std::errc::is_a_directory, false }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(AtomicWrite, NewFileGetsTheUsualPermissionsAndNoTemporaryStays)
    {
        testing::TemporaryFolder folder;
        // umask can only be read by setting it, so it is set and then restored to the value it
        // returned.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        atomicWriteFile(folder / "file", "content");
        EXPECT_EQ(readWholeFile(folder / "file"), "content");
        struct stat status {};
        ASSERT_EQ(::stat((folder / "file").c_str(), &status), 0);
        // Under mask 022 this expects 0644, what an ordinary create would give.
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
        // Overwriting with empty content must leave an empty file, not the old one.
        atomicWriteFile(folder / "file", "");
        EXPECT_EQ(readWholeFile(folder / "file"), "");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }

    // Also through a link to it: the pipe stays a pipe and nothing is left beside it.
    TEST(AtomicWrite, APipeAtTheTargetIsRefusedNotReplaced)
    {
        testing::TemporaryFolder folder;
        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
        // The link points at the pipe, so both the direct path and the path through the link are
        // tried.
        std::filesystem::create_symlink(folder / "pipe", folder / "link");
        for (const char* name : { "pipe", "link" }) {
            SCOPED_TRACE(name);
            try {
                atomicWriteFile(folder / name, "content");
                ADD_FAILURE() << "no error";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code(), std::make_error_code(std::errc::invalid_argument)) << error.what();
            }
            EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe"));
            EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
            // Just the pipe and the link: nothing was created beside them.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
        }
    }

} // namespace
} // namespace zt3
