// What an output path gets: written all together or not at all, its protection kept.
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/OutputClaim.h"
#include "core/OutputCommit.h"
#include "support/TemporaryFolder.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace zt3 {
namespace {

    using testing::TemporaryFolder;

    mode_t modeOf(const std::filesystem::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }

    std::set<std::string> namesIn(const std::filesystem::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string appErrorOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const AppError& error) {
            return describeBytes(error);
        }
        return "(no AppError)";
    }

    TEST(OutputCommit, AReplacedFileKeepsItsPermissionBits)
    {
        TemporaryFolder folder;
        for (const mode_t mode : { 0600, 0640, 0664 }) {
            SCOPED_TRACE(mode);
            atomicWriteFile(folder / "out.gif", "old");
            ASSERT_EQ(::chmod((folder / "out.gif").c_str(), mode), 0);
            atomicWriteFile(folder / "out.gif", "new");
            EXPECT_EQ(readWholeFile(folder / "out.gif"), "new");
            EXPECT_EQ(modeOf(folder / "out.gif"), mode);
        }
    }

    // Read-only for everyone is refused even for the superuser, who could write it: its
    // owner asked for it to stay. Nothing is written, nothing left beside it.
    TEST(OutputCommit, AReadOnlyTargetIsRefusedBeforeAnyWork)
    {
        TemporaryFolder folder;
        atomicWriteFile(folder / "keep.bin", "kept");
        ASSERT_EQ(::chmod((folder / "keep.bin").c_str(), 0444), 0);
        atomicWriteFile(folder / "other.gif", "other");
        EXPECT_EQ(appErrorOf([&] { OutputCommit commit({ folder / "other.gif", folder / "keep.bin" }); }),
            "无法写入输出文件（没有写入权限）：" + (folder / "keep.bin").string());
        EXPECT_EQ(appErrorOf([&] { atomicWriteFile(folder / "keep.bin", "new"); }),
            "无法写入输出文件（没有写入权限）：" + (folder / "keep.bin").string());
        EXPECT_EQ(readWholeFile(folder / "keep.bin"), "kept");
        EXPECT_EQ(modeOf(folder / "keep.bin"), 0444u);
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string> { "keep.bin", "other.gif" }));
    }

    // A link at an output path stays a link; the file it leads to gets the content and
    // keeps its bits. A link that leads nowhere is refused.
    TEST(OutputCommit, ASymbolicLinkIsWrittenThroughToItsFile)
    {
        TemporaryFolder folder;
        std::filesystem::create_directory(folder / "real");
        atomicWriteFile(folder / "real" / "image.bin", "old");
        ASSERT_EQ(::chmod((folder / "real" / "image.bin").c_str(), 0600), 0);
        std::filesystem::create_symlink("real/image.bin", folder / "link.bin");
        std::filesystem::create_symlink("real/missing.bin", folder / "dangling.bin");

        atomicWriteFile(folder / "link.bin", "new");
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.bin"));
        EXPECT_EQ(std::filesystem::read_symlink(folder / "link.bin"), "real/image.bin");
        EXPECT_EQ(readWholeFile(folder / "real" / "image.bin"), "new");
        EXPECT_EQ(modeOf(folder / "real" / "image.bin"), 0600u);
        EXPECT_EQ(namesIn(folder / "real"), (std::set<std::string> { "image.bin" }));

        EXPECT_EQ(appErrorOf([&] { atomicWriteFile(folder / "dangling.bin", "new"); }),
            "输出路径是指向不存在文件的符号链接：" + (folder / "dangling.bin").string());
        EXPECT_FALSE(std::filesystem::exists(folder / "real" / "missing.bin"));
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string> { "dangling.bin", "link.bin", "real" }));
    }

    // All or none: until commit() nothing is replaced, and a commit whose second rename
    // fails puts the first file's old content back.
    TEST(OutputCommit, EveryTargetIsReplacedOrNone)
    {
        TemporaryFolder folder;
        atomicWriteFile(folder / "a.bin", "old a");
        {
            OutputCommit commit({ folder / "a.bin", folder / "b.gif" });
            commit.stage(folder / "a.bin", "new a");
            commit.stage(folder / "b.gif", "new b");
            EXPECT_EQ(readWholeFile(folder / "a.bin"), "old a");
            EXPECT_FALSE(std::filesystem::exists(folder / "b.gif"));
        } // dropped without a commit
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string> { "a.bin" }));

        OutputCommit failing({ folder / "a.bin", folder / "b.gif" });
        failing.stage(folder / "a.bin", "new a");
        failing.stage(folder / "b.gif", "new b");
        // The same with a first target that did not exist before: it goes again.
        OutputCommit failingNew({ folder / "new.bin", folder / "b.gif" });
        failingNew.stage(folder / "new.bin", "new file");
        failingNew.stage(folder / "b.gif", "new b");
        std::filesystem::create_directory(folder / "b.gif"); // appears after the check
        std::filesystem::create_directory(folder / "b.gif" / "inside");
        EXPECT_THROW(failing.commit(), std::system_error);
        EXPECT_EQ(readWholeFile(folder / "a.bin"), "old a");
        EXPECT_THROW(failingNew.commit(), std::system_error);
        EXPECT_FALSE(std::filesystem::exists(folder / "new.bin"));

        OutputCommit working({ folder / "a.bin", folder / "c.gif" });
        working.stage(folder / "a.bin", "new a");
        working.stage(folder / "c.gif", "new c");
        working.commit();
        EXPECT_EQ(readWholeFile(folder / "a.bin"), "new a");
        EXPECT_EQ(readWholeFile(folder / "c.gif"), "new c");
    }

    // A claim that a failed step never filled goes at once; a filled one stays, and
    // a file that was not claimed is never touched, empty or not.
    TEST(OutputClaim, AnUnfilledClaimGoesWithTheFailedStep)
    {
        TemporaryFolder folder;
        ASSERT_TRUE(claimOutputFile(folder / "claimed.bin"));
        EXPECT_FALSE(claimOutputFile(folder / "claimed.bin"));
        ASSERT_TRUE(claimOutputFile(folder / "filled.bin"));
        atomicWriteFile(folder / "users-empty.bin", "");
        {
            OutputCommit failed({ folder / "claimed.bin", folder / "users-empty.bin" });
            failed.stage(folder / "claimed.bin", "half");
        }
        EXPECT_EQ(namesIn(folder.path()),
            (std::set<std::string> { ".zt3-claim-filled.bin", "filled.bin", "users-empty.bin" }));

        OutputCommit done({ folder / "filled.bin" });
        done.stage(folder / "filled.bin", "image");
        done.commit();
        EXPECT_EQ(readWholeFile(folder / "filled.bin"), "image");
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string> { "filled.bin", "users-empty.bin" }));
    }

} // namespace
} // namespace zt3
