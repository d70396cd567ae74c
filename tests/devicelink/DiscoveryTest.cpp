/*
 * Tests how the program locates the Python interpreter, its resource folder, the device tool
 * script and its workspace. Device tool folders and the workspace follow the XDG base directory
 * rules, read from environment variables at each call. Each test that depends on XDG_DATA_HOME,
 * XDG_DATA_DIRS, HOME or the current folder sets them itself before calling.
 */
#include "core/AppError.h"
#include "texts/Texts.h"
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

    TEST(DiscoveryCandidates, FixedListsInOrder)
    {
        // Interpreter candidates come from this fixed list of absolute paths, in this order.
        EXPECT_EQ(pythonCandidates(),
            (std::vector<std::string> { "/opt/homebrew/bin/python3", "/usr/local/bin/python3", "/usr/bin/python3" }));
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
        // The relative entry and "." in XDG_DATA_DIRS must be dropped, leaving three folders:
        // beside the executable, the data home, then each absolute shared folder.
        ASSERT_EQ(::setenv("XDG_DATA_DIRS", ("relative/share:" + shared.path().string() + ":.").c_str(), 1), 0);
        const auto folders = deviceToolFolders();
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_EQ(fs::canonical(folders[0]), fs::canonical(fs::path(ZT3_BINARY_DIR) / "share" / "zt3tool"));
        EXPECT_EQ(folders[1], home / "zt3tool");
        EXPECT_EQ(folders[2], shared / "zt3tool");
    }

    TEST(DiscoveryFolders, DeviceToolIsTheFirstFolderHoldingItAndNeverTheCurrentFolder)
    {
        const testing::TemporaryFolder temporary;
        const fs::path& folder = temporary.path();
        const auto first = folder / "first";
        const auto second = folder / "second";
        const auto current = folder / "current";
        for (const auto& place : { first, second, current })
            fs::create_directories(place);
        // vexa.py sits in the current folder, but lookup must still ignore it.
        std::ofstream(current / "vexa.py") << "print('from the current folder')\n";
        fs::current_path(current);
        try {
            deviceToolFolder({ first, second });
            ADD_FAILURE() << "found a device tool where none is installed";
        } catch (const AppError& error) {
            // The error lists the searched folders in the given order, one per line, and the
            // current folder is not among them.
            EXPECT_EQ(describeBytes(error),
                "找不到底层通信工具 vexa.py。已查找：\n" + first.string() + "\n" + second.string());
        }
        // A directory named vexa.py does not count as the tool, so the lookup still throws.
        fs::create_directory(second / "vexa.py"); // a folder of that name is no tool
        EXPECT_THROW(deviceToolFolder({ first, second }), AppError);
        std::ofstream(first / "vexa.py") << "\n";
        // Once a regular file exists in the first folder, that folder wins.
        EXPECT_EQ(deviceToolFolder({ first, second }), first);
    }

    TEST(DiscoveryFolders, WorkspaceInTheUserDataFolderAndNothingCreated)
    {
        const testing::TemporaryFolder data;
        ASSERT_EQ(::setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
        const auto workspace = workspaceDirectory();
        EXPECT_EQ(workspace, data / "ZT3Tool");
        // Asking for the workspace path must not create the folder.
        EXPECT_FALSE(fs::exists(workspace));
    }

    // The XDG rules, whatever the environment holds: a relative XDG_DATA_HOME is ignored,
    // and without HOME the user database names the home folder.
    TEST(DiscoveryFolders, WorkspaceFollowsTheBaseDirectoryRules)
    {
        // HOME is saved so the loop's changes can be undone afterwards.
        const std::optional<std::string> savedHome
            = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        // The user database gives the home folder expected when HOME is missing or relative.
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
        // nullopt unsets the variable, while an empty string sets it empty. The table expects an
        // empty XDG_DATA_HOME to be treated like an unset one.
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
