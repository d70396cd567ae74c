#pragma once

#include <filesystem>

namespace zt3 {

// The workspace's two folders: converted material and burn copies go to "generated",
// the device tool's copies of the gadget's old layout to "backups". Absolute, so that
// no path handed to a child program is read as an option. The framing chosen for each
// picture is kept in one file beside them.
inline std::filesystem::path generatedFolder(const std::filesystem::path& workspace)
{
    return std::filesystem::absolute(workspace / "generated");
}

inline std::filesystem::path backupsFolder(const std::filesystem::path& workspace)
{
    return std::filesystem::absolute(workspace / "backups");
}

inline std::filesystem::path framingsFile(const std::filesystem::path& workspace)
{
    return std::filesystem::absolute(workspace / "framings.json");
}

} // namespace zt3
