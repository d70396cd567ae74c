#include "core/AppError.h"
#include "devicelink/Discovery.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {
namespace {
    namespace fs = std::filesystem;

    class DiscoveryTest : public ::testing::Test {
    protected:

        std::string file(const std::string& name, fs::perms permissions)
        {
            const auto path = folder / name;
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
        const fs::path& folder = temporary.path();
    };

    TEST_F(DiscoveryTest, ExecutableTestAcceptsOnlyRegularExecutableFiles)
    {
        const auto program = executable("program");
        const auto directory = (folder / "directory").string();
        fs::create_directory(directory);
        struct Case {
            std::string path;
            bool accepted;
        };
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

    TEST_F(DiscoveryTest, FirstExecutableCandidateWinsInListOrder)
    {
        const auto first = executable("first");
        const auto second = executable("second");
        const auto third = executable("third");
        EXPECT_EQ(firstExecutable({ first, second, third }), first);
        EXPECT_EQ(firstExecutable({ third, second, first }), third);
        EXPECT_EQ(firstExecutable({ missing("a"), missing("b"), third }), third);
        EXPECT_EQ(firstExecutable({ first, missing("b"), third }), first);
    }

    TEST_F(DiscoveryTest, SkipsCandidatesThatCannotBeExecuted)
    {
        const auto noPermission = plain("python3-without-x");
        const auto program = executable("python3");
        fs::create_directory(folder / "python3-directory");
        EXPECT_EQ(firstExecutable({ noPermission, (folder / "python3-directory").string(), program }), program);
        EXPECT_EQ(firstExecutable({ noPermission, missing("none") }), std::nullopt);
        EXPECT_EQ(firstExecutable({}), std::nullopt);
    }

    TEST_F(DiscoveryTest, SymbolicLinkToAnExecutableIsAcceptedAsItself)
    {
        const auto target = executable("python3.11");
        const auto alias = link("python3", target);
        EXPECT_EQ(firstExecutable({ alias, target }), alias);
    }

    TEST_F(DiscoveryTest, ProgramInstalledLaterIsFoundOnTheNextLookup)
    {
        const std::vector<std::string> candidates { missing("early"), missing("late") };
        EXPECT_EQ(firstExecutable(candidates), std::nullopt);
        executable("late");
        EXPECT_EQ(firstExecutable(candidates), candidates[1]);
        executable("early");
        EXPECT_EQ(firstExecutable(candidates), candidates[0]);
        fs::permissions(candidates[0], fs::perms(0644));
        EXPECT_EQ(firstExecutable(candidates), candidates[1]);
    }

    TEST(DiscoveryCandidates, FixedListsInOrder)
    {
        EXPECT_EQ(pythonCandidates(),
            (std::vector<std::string> { "/opt/homebrew/bin/python3", "/usr/local/bin/python3", "/usr/bin/python3" }));
        EXPECT_EQ(ffmpegCandidates(),
            (std::vector<std::string> { "/opt/homebrew/bin/ffmpeg", "/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg" }));
    }

    TEST(DiscoveryFolders, ResourcesBesideTheExecutable)
    {
        // The test programs sit in bin/ of the build tree, like zt3tool in an install.
        const auto expected = fs::canonical(fs::path(ZT3_BINARY_DIR) / "share" / "zt3tool");
        EXPECT_EQ(fs::canonical(resourceDirectory()), expected);
        EXPECT_EQ(deviceToolScriptPath(), resourceDirectory() / "vexa.py");
        EXPECT_TRUE(fs::is_regular_file(deviceToolScriptPath()));
    }

    TEST(DiscoveryFolders, DeviceToolBesideTheExecutableThenInTheAbsoluteXDGDataFolders)
    {
        const testing::TemporaryFolder home;
        const testing::TemporaryFolder shared;
        ASSERT_EQ(::setenv("XDG_DATA_HOME", home.path().c_str(), 1), 0);
        ASSERT_EQ(::setenv("XDG_DATA_DIRS", ("relative/share:" + shared.path().string() + ":.").c_str(), 1), 0);
        const auto folders = deviceToolFolders();
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_EQ(fs::canonical(folders[0]), fs::canonical(fs::path(ZT3_BINARY_DIR) / "share" / "zt3tool"));
        EXPECT_EQ(folders[1], home / "zt3tool");
        EXPECT_EQ(folders[2], shared / "zt3tool");
    }

    TEST_F(DiscoveryTest, DeviceToolIsTheFirstFolderHoldingItAndNeverTheCurrentFolder)
    {
        const auto first = folder / "first";
        const auto second = folder / "second";
        const auto current = folder / "current";
        for (const auto& place : { first, second, current })
            fs::create_directories(place);
        std::ofstream(current / "vexa.py") << "print('from the current folder')\n";
        fs::current_path(current);
        try {
            deviceToolFolder({ first, second });
            ADD_FAILURE() << "found a device tool where none is installed";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(),
                "找不到底层通信工具 vexa.py。已查找：\n" + first.string() + "\n" + second.string());
        }
        fs::create_directory(second / "vexa.py"); // a folder of that name is no tool
        EXPECT_THROW(deviceToolFolder({ first, second }), AppError);
        std::ofstream(first / "vexa.py") << "\n";
        EXPECT_EQ(deviceToolFolder({ first, second }), first);
    }

    TEST(DiscoveryFolders, WorkspaceInTheUserDataFolderAndNothingCreated)
    {
        const testing::TemporaryFolder data;
        ASSERT_EQ(::setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
        const auto workspace = workspaceDirectory();
        EXPECT_EQ(workspace, data / "ZT3Tool");
        EXPECT_FALSE(fs::exists(workspace));
    }

    // The XDG rules, whatever the environment holds: a relative XDG_DATA_HOME is ignored,
    // and without HOME the user database names the home folder.
    TEST(DiscoveryFolders, WorkspaceFollowsTheBaseDirectoryRules)
    {
        const std::optional<std::string> savedHome
            = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        passwd* user = ::getpwuid(::getuid());
        ASSERT_NE(user, nullptr);
        const fs::path databaseHome = user->pw_dir;
        const struct {
            const char* name;
            std::optional<std::string> dataHome;
            std::optional<std::string> home;
            fs::path expected;
        } cases[] = {
            { "absolute data home", "/srv/data", "/home/u", "/srv/data/ZT3Tool" },
            { "relative data home", "relative/data", "/home/u", "/home/u/.local/share/ZT3Tool" },
            { "empty data home", "", "/home/u", "/home/u/.local/share/ZT3Tool" },
            { "no data home", std::nullopt, "/home/u", "/home/u/.local/share/ZT3Tool" },
            { "no HOME", std::nullopt, std::nullopt, databaseHome / ".local/share/ZT3Tool" },
            { "relative HOME", std::nullopt, "home", databaseHome / ".local/share/ZT3Tool" },
        };
        const auto set = [](const char* name, const std::optional<std::string>& value) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            set("XDG_DATA_HOME", c.dataHome);
            set("HOME", c.home);
            EXPECT_EQ(workspaceDirectory(), c.expected);
        }
        set("HOME", savedHome);
    }

} // namespace
} // namespace zt3
