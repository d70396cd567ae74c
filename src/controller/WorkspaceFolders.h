#pragma once

#include <filesystem>

namespace zt3 {

// The workspace's two folders: converted material and burn copies go to "generated",
// the device tool's copies of the gadget's old layout to "backups". Absolute, so that
// no path handed to a child program is read as an option.
inline std::filesystem::path generatedFolder(const std::filesystem::path& workspace)
{
    return std::filesystem::absolute(workspace / "generated");
}

inline std::filesystem::path backupsFolder(const std::filesystem::path& workspace)
{
    return std::filesystem::absolute(workspace / "backups");
}

} // namespace zt3
