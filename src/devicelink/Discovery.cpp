#include "Discovery.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace zt3 {

bool isExecutableFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> firstExecutable(const std::vector<std::string>& candidates)
{
    for (const auto& candidate : candidates)
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

const std::vector<std::string>& pythonCandidates()
{
    static const std::vector<std::string> candidates {
        "/opt/homebrew/bin/python3",
        "/usr/local/bin/python3",
        "/usr/bin/python3",
    };
    return candidates;
}

const std::vector<std::string>& ffmpegCandidates()
{
    static const std::vector<std::string> candidates {
        "/opt/homebrew/bin/ffmpeg",
        "/usr/local/bin/ffmpeg",
        "/usr/bin/ffmpeg",
    };
    return candidates;
}

std::optional<std::string> pythonPath()
{
    return firstExecutable(pythonCandidates());
}

std::optional<std::string> ffmpegPath()
{
    return firstExecutable(ffmpegCandidates());
}

namespace {
    std::filesystem::path executableFolder()
    {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path() : self.parent_path();
    }
}

std::filesystem::path resourceDirectory()
{
    std::error_code error;
    const auto folder = executableFolder();
    if (!folder.empty()) {
        const auto resources = (folder / ".." / "share" / "zt3tool").lexically_normal();
        if (std::filesystem::is_directory(resources, error))
            return resources;
    }
    return std::filesystem::current_path(error);
}

std::filesystem::path workspaceDirectory()
{
    const auto locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!locations.isEmpty())
        return std::filesystem::path(locations.first().toStdString()) / "ZT3Tool";
    return std::filesystem::temp_directory_path() / "ZT3Tool";
}

std::filesystem::path deviceToolScriptPath()
{
    return resourceDirectory() / "vexa.py";
}

} // namespace zt3
