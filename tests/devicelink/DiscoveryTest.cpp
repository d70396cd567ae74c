#include "core/AppError.h"
#include "texts/Texts.h"
#include "devicelink/Discovery.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zt3 {
namespace {
    namespace fs = std::filesystem;

    TEST(DiscoveryCandidates, FixedListsInOrder)
    {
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
        std::ofstream(current / "vexa.py") << "print('from the current folder')\n";
        fs::current_path(current);
        try {
            deviceToolFolder({ first, second });
            ADD_FAILURE() << "found a device tool where none is installed";
        } catch (const AppError& error) {
            EXPECT_EQ(describeBytes(error),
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

} // namespace
} // namespace zt3
