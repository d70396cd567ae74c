/*
 * Checks the lookup of runnable programs: isExecutableFile accepts a path only when it leads,
 * through any links, to a regular file with an execute bit, and firstExecutable returns the first
 * such candidate in list order, or nullopt when none qualifies. The fixture makes scripts, plain
 * files, links and absent paths in a fresh temporary folder, and each test builds candidate lists
 * from them.
 */
#include "core/ExecutableSearch.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zt3 {
namespace {
    namespace fs = std::filesystem;

    class ExecutableSearchTest : public ::testing::Test {
    protected:

        std::string file(const std::string& name, fs::perms permissions)
        {
            const auto path = folder / name;
            // The temporary stream writes and closes at the end of this statement, before the
            // permissions change.
            std::ofstream(path) << "#!/bin/sh\n";
            fs::permissions(path, permissions);
            return path.string();
        }
        std::string executable(const std::string& name) { return file(name, fs::perms(0755)); }
        std::string plain(const std::string& name) { return file(name, fs::perms(0644)); }
        std::string link(const std::string& name, const std::string& target)
        {
            fs::create_symlink(target, folder / name);
            return (folder / name).string();
        }
        std::string missing(const std::string& name) { return (folder / name).string(); }

        testing::TemporaryFolder temporary;
        // Declared after temporary, so the folder exists when this reference is bound.
        const fs::path& folder = temporary.path();
    };

    TEST_F(ExecutableSearchTest, ExecutableTestAcceptsOnlyRegularExecutableFiles)
    {
        const auto program = executable("program");
        const auto directory = (folder / "directory").string();
        fs::create_directory(directory);
        struct Case {
            std::string path;
            bool accepted;
        };
        // A link counts when its chain ends at an executable regular file; a dangling link, a link
        // to a plain file or a folder, and the empty path are refused. Execute permission for the
        // owner alone is enough.
        for (const auto& c : std::vector<Case> {
                 { program, true },
                 { file("user-only", fs::perms(0700)), true },
                 { plain("not-executable"), false },
                 { directory, false },
                 { missing("missing"), false },
                 { link("link-to-program", program), true },
                 { link("link-to-link", (folder / "link-to-program").string()), true },
                 { link("link-to-plain", plain("plain-target")), false },
                 { link("link-to-directory", directory), false },
                 { link("dangling", missing("nowhere")), false },
                 { "", false },
             })
            EXPECT_EQ(isExecutableFile(c.path), c.accepted) << c.path;
    }

    TEST_F(ExecutableSearchTest, FirstExecutableCandidateWinsInListOrder)
    {
        const auto first = executable("first");
        const auto second = executable("second");
        const auto third = executable("third");
        EXPECT_EQ(firstExecutable({ first, second, third }), first);
        EXPECT_EQ(firstExecutable({ third, second, first }), third);
        EXPECT_EQ(firstExecutable({ missing("a"), missing("b"), third }), third);
        EXPECT_EQ(firstExecutable({ first, missing("b"), third }), first);
    }

    TEST_F(ExecutableSearchTest, SkipsCandidatesThatCannotBeExecuted)
    {
        const auto noPermission = plain("python3-without-x");
        const auto program = executable("python3");
        fs::create_directory(folder / "python3-directory");
        // Neither a file without execute bits nor a folder stops the search; the later program is
        // found.
        EXPECT_EQ(firstExecutable({ noPermission, (folder / "python3-directory").string(), program }), program);
        EXPECT_EQ(firstExecutable({ noPermission, missing("none") }), std::nullopt);
        EXPECT_EQ(firstExecutable({}), std::nullopt);
    }

    TEST_F(ExecutableSearchTest, SymbolicLinkToAnExecutableIsAcceptedAsItself)
    {
        const auto target = executable("python3.11");
        const auto alias = link("python3", target);
        // The link's own path is returned, not the target it resolves to.
        EXPECT_EQ(firstExecutable({ alias, target }), alias);
    }

    TEST_F(ExecutableSearchTest, ProgramInstalledLaterIsFoundOnTheNextLookup)
    {
        const std::vector<std::string> candidates { missing("early"), missing("late") };
        EXPECT_EQ(firstExecutable(candidates), std::nullopt);
        executable("late");
        EXPECT_EQ(firstExecutable(candidates), candidates[1]);
        executable("early");
        EXPECT_EQ(firstExecutable(candidates), candidates[0]);
        // Clearing the execute bits makes the next lookup skip the file again, so each lookup
        // checks the disk afresh.
        fs::permissions(candidates[0], fs::perms(0644));
        EXPECT_EQ(firstExecutable(candidates), candidates[1]);
    }

} // namespace
} // namespace zt3
