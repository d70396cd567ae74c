// A source on a mount that stopped answering: a read of it that never returns holds the
// thread that made it even through SIGKILL. Such a read is made by a child process of
// ours only, so the conversion ends by its deadline and the program can end.
#include "MediaFixtures.h"

#include "conversion/ConversionCancelled.h"
#include "conversion/Inspection.h"
#include "conversion/MeasuredSource.h"
#include "conversion/SourceCopy.h"
#include "core/AppError.h"
#include "core/ChildProcess.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"
#include "support/StalledMount.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace zt3 {
namespace {

    using namespace test;
    using namespace std::chrono_literals;
    using zt3::testing::processStatusField;
    using zt3::testing::StalledMount;

    // The files under `folder` that process `pid` holds open.
    std::vector<std::string> heldUnder(pid_t pid, const std::filesystem::path& folder)
    {
        std::vector<std::string> held;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            const auto target = std::filesystem::read_symlink(entry.path(), error).string();
            if (!error && target.rfind(folder.string(), 0) == 0)
                held.push_back(target);
        }
        return held;
    }

    std::optional<ChildEnd> endWithin(pid_t pid, std::chrono::seconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            if (auto end = reap(pid, false))
                return end;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    std::string readToEnd(int fd)
    {
        std::string text;
        char piece[4096];
        for (ssize_t count; (count = readRetrying(fd, piece, sizeof piece)) > 0;)
            text.append(piece, static_cast<std::size_t>(count));
        return text;
    }

    // `zt3tool --prepare` of the stalled file prints the stalled-source line and ends, by
    // the deadline (10 s without an answer), whether the mount takes the file's reads
    // only, or already looking it up. What is held was asked by a child of zt3tool, never
    // by zt3tool itself, which never holds the file open; the child is left behind, still
    // held, when zt3tool has ended.
    TEST(StalledSource, TheCommandEndsWhileOnlyItsReaderIsHeld)
    {
        const struct {
            const char* name;
            StalledMount::Held held;
        } cases[] = { { "reads held", StalledMount::Held::reads }, { "lookups held", StalledMount::Held::lookups } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TempFolder folder;
            auto mount = StalledMount::mount(folder / "share", "photo.jpg", 1 << 20, c.held);
            if (!mount)
                GTEST_SKIP() << "FUSE cannot be mounted here";
            const StartedChild run = startChild(std::string(ZT3_BINARY_DIR) + "/bin/zt3tool",
                { "--prepare", mount->file().string(), (folder / "raw.bin").string(), (folder / "preview.gif").string() },
                std::nullopt, false);

            const auto held = mount->firstHeld(30s);
            ASSERT_TRUE(held.has_value());
            EXPECT_NE(*held, run.pid);
            EXPECT_EQ(processStatusField(*held, "PPid"), std::to_string(run.pid));
            EXPECT_EQ(heldUnder(run.pid, folder / "share"), std::vector<std::string> {});

            const auto end = endWithin(run.pid, 40s);
            if (!end) {
                ADD_FAILURE() << "zt3tool did not end";
                ::kill(run.pid, SIGKILL);
                mount.reset(); // lets what is held, and so zt3tool, end
                (void)reap(run.pid, true);
                continue;
            }
            EXPECT_EQ(end->status, 1);
            EXPECT_FALSE(end->signaled);
            // The child kept none of zt3tool's descriptors: the output ends with zt3tool.
            EXPECT_EQ(readToEnd(run.output.get()), commandErrorLine(AppError(ErrorKind::sourceStalled), mount->file().string()) + "\n");
            EXPECT_EQ(processStatusField(*held, "State").substr(0, 1), "D");
            EXPECT_FALSE(std::filesystem::exists(folder / "raw.bin"));
        }
    }

    // Leaving a conversion whose source does not answer: the stop ends the copy at once,
    // long before its deadline; the reader, our child, is left held in its read.
    TEST(StalledSource, AStopEndsTheCopyAtOnce)
    {
        TempFolder folder;
        auto mount = StalledMount::mount(folder / "share", "clip.gif", 4096);
        if (!mount)
            GTEST_SKIP() << "FUSE cannot be mounted here";
        std::stop_source stop;
        auto copying = std::async(std::launch::async, [&] { return copySource(mount->file(), stop.get_token()); });
        const auto reader = mount->firstHeld(30s);
        ASSERT_TRUE(reader.has_value());
        EXPECT_NE(*reader, ::getpid());
        stop.request_stop();
        if (copying.wait_for(5s) != std::future_status::ready) {
            ADD_FAILURE() << "the copy went on after the stop";
            mount.reset();
        }
        EXPECT_THROW(copying.get(), ConversionCancelled);
    }

    // A slow mount that keeps giving bytes is read to the end, for longer than a silence
    // may last; one that gives none ends the copy once that silence has passed.
    TEST(StalledSource, ACopyWaitsForASlowMountNotForASilentOne)
    {
        const SourceCopyLimits limits { .silence = 1s, .bytesPerSecond = 8'000 };
        // Six pieces, 400 ms apart: 2.4 s in all, within the 4 s the size allows.
        constexpr std::uint64_t size = 6 * StalledMount::pieceBytes;
        TempFolder folder;
        {
            auto slow = StalledMount::mount(folder / "slow", "clip.gif", size, StalledMount::Held::reads, 400ms);
            if (!slow)
                GTEST_SKIP() << "FUSE cannot be mounted here";
            const SourceCopy copy = copySource(slow->file(), {}, limits);
            std::string expected(size, '\0');
            for (std::uint64_t offset = 0; offset < size; ++offset)
                expected[offset] = StalledMount::byteAt(offset);
            EXPECT_EQ(readWholeFile(descriptorPath(copy.bytes.get())), expected);
        }
        auto silent = StalledMount::mount(folder / "silent", "clip.gif", size);
        try {
            (void)copySource(silent->file(), {}, limits);
            ADD_FAILURE() << "copied";
        } catch (const AppError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::sourceStalled);
        }
    }

    // A long file that starts as no picture does is refused once its start is copied,
    // without waiting for the rest, which here never comes.
    TEST(StalledSource, ALongFileThatStartsAsNoPictureIsRefusedByItsStart)
    {
        TempFolder folder;
        auto mount = StalledMount::mount(
            folder / "share", "movie.gif", 4 * headBytes, StalledMount::Held::reads, std::nullopt, headBytes);
        if (!mount)
            GTEST_SKIP() << "FUSE cannot be mounted here";
        try {
            const MeasuredSource source(mount->file());
            ADD_FAILURE() << "measured";
        } catch (const AppError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::noImageInFile);
        }
    }

    // The start of every kind of picture is known; the start of anything else is not.
    TEST(StalledSource, TheStartOfEveryKindOfPictureIsKnown)
    {
        TempFolder folder;
        const auto colours = [](int x, int y) { return RGB { static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 8), 90 }; };
        for (const char* name : { "photo.jpg", "picture.png", "picture.webp", "picture.bmp", "picture.tif", "picture.ppm" })
            convertPicture(32, 16, colours, folder / name);
        writeFile(folder / "pages.tif", multiPageTiffBytes({ { 6, 4 }, { 3, 3 } }));
        writeFile(folder / "clip.gif", gifBytes(8, 4, { { 248, 0, 0 }, { 0, 0, 248 } }, { { 0, 5 }, { 1, 5 } }));
        for (const char* name :
            { "photo.jpg", "picture.png", "picture.webp", "picture.bmp", "picture.tif", "picture.ppm", "pages.tif", "clip.gif" }) {
            SCOPED_TRACE(name);
            EXPECT_NO_THROW(requireKnownPictureStart(readWholeFile(folder / name)));
        }
        std::string pattern(headBytes, '\0');
        for (std::size_t offset = 0; offset < pattern.size(); ++offset)
            pattern[offset] = StalledMount::byteAt(offset);
        for (const std::string& head : { pattern, std::string(headBytes, '\0'), std::string("hello, world") }) {
            try {
                requireKnownPictureStart(head);
                ADD_FAILURE() << "known: " << head.substr(0, 16);
            } catch (const AppError& error) {
                EXPECT_EQ(error.kind(), ErrorKind::noImageInFile);
            }
        }
    }

    // What the copy holds, and what it refuses, of sources that answer.
    TEST(StalledSource, ACopyHoldsTheSourceAsItWas)
    {
        TempFolder folder;
        std::string bytes(300'000, '\0');
        for (std::size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = static_cast<char>(index * 7 % 251);
        writeFile(folder / "source.bin", bytes);
        const SourceCopy copy = copySource(folder / "source.bin", {});
        EXPECT_EQ(copy.status.st_size, static_cast<off_t>(bytes.size()));
        EXPECT_EQ(readWholeFile(descriptorPath(copy.bytes.get())), bytes);
        // Rewritten once copied: the copy keeps what was read.
        writeFile(folder / "source.bin", "other");
        EXPECT_EQ(readWholeFile(descriptorPath(copy.bytes.get())), bytes);

        ASSERT_EQ(::mkfifo((folder / "fifo.gif").c_str(), 0600), 0);
        std::filesystem::create_directory(folder / "folder.gif");
        for (const char* name : { "missing.gif", "fifo.gif", "folder.gif" }) {
            SCOPED_TRACE(name);
            try {
                (void)copySource(folder / name, {});
                ADD_FAILURE() << "copied";
            } catch (const AppError& error) {
                EXPECT_EQ(error.kind(), ErrorKind::cannotReadFile);
            }
        }
    }

} // namespace
} // namespace zt3
