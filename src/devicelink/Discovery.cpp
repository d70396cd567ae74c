#include "Discovery.h"

#include "core/AppError.h"

#include <QStandardPaths>

#include <system_error>
#include <utility>

namespace zt3 {

const std::vector<std::string>& pythonCandidates()
{
    static const std::vector<std::string> candidates {
        "/opt/homebrew/bin/python3",
        "/usr/local/bin/python3",
        "/usr/bin/python3",
    };
    return candidates;
}

std::optional<std::string> pythonPath()
{
    return firstExecutable(pythonCandidates());
}

namespace {
    constexpr const char* deviceToolScriptName = "vexa.py";

    std::filesystem::path executableFolder()
    {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path() : self.parent_path();
    }
}

std::vector<std::filesystem::path> deviceToolFolders()
{
    std::vector<std::filesystem::path> folders;
    const auto folder = executableFolder();
    if (!folder.empty())
        folders.push_back((folder / ".." / "share" / "zt3tool").lexically_normal());
    // A relative entry would make the current folder, whatever it is, a place to run code from.
    for (const auto& location : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const std::filesystem::path data(location.toStdString());
        if (data.is_absolute())
            folders.push_back(data / "zt3tool");
    }
    return folders;
}

std::filesystem::path resourceDirectory()
{
    return deviceToolFolder(deviceToolFolders());
}

std::filesystem::path deviceToolFolder(const std::vector<std::filesystem::path>& folders)
{
    std::error_code error;
    for (const auto& folder : folders)
        if (std::filesystem::is_regular_file(folder / deviceToolScriptName, error))
            return folder;
    ErrorData looked;
    for (const auto& folder : folders)
        looked.texts.push_back(folder.string());
    throw AppError(ErrorKind::deviceToolNotFound, std::move(looked));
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
    return resourceDirectory() / deviceToolScriptName;
}

} // namespace zt3
