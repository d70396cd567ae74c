#include "Discovery.h"

#include "core/AppError.h"

#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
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

std::optional<std::filesystem::path> homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home);
    std::vector<char> buffer(16 * 1024);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && std::filesystem::path(found->pw_dir).is_absolute())
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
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
    // The XDG base-directory rules: XDG_DATA_HOME when it is an absolute path (a relative
    // one is ignored, or the workspace would move with the working folder), else
    // $HOME/.local/share; without HOME, the home folder the user database gives.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && std::filesystem::path(dataHome).is_absolute())
        return std::filesystem::path(dataHome) / "ZT3Tool";
    if (const auto home = homeFolder())
        return *home / ".local" / "share" / "ZT3Tool";
    return std::filesystem::temp_directory_path() / "ZT3Tool";
}

std::filesystem::path simulatedGadgetFolder()
{
    // As vexa.py finds it. Nothing from the session (XDG_RUNTIME_DIR) takes part: a
    // terminal under su has none, and would look at another gadget than the window's.
    const char* chosen = std::getenv("ZT3_SIM_DIR");
    if (chosen && *chosen)
        return std::filesystem::absolute(chosen);
    return std::filesystem::path("/tmp") / ("zt3-sim-" + std::to_string(::getuid()));
}

std::filesystem::path deviceToolScriptPath()
{
    return resourceDirectory() / deviceToolScriptName;
}

} // namespace zt3
