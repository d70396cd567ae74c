#include "OutputTarget.h"

#include "AppError.h"
#include "PlatformError.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zt3 {

namespace {
    // Read from /proc rather than with umask(2), which would briefly change the mask
    // for every thread of the process.
    mode_t processUmask()
    {
        static const mode_t mask = [] {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("Umask:", 0) == 0)
                    return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            return static_cast<mode_t>(022);
        }();
        return mask;
    }

    std::filesystem::path folderOf(const std::filesystem::path& file)
    {
        return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    }

    // A link is followed to the file it finally names; one that names nothing is refused,
    // since creating a file at the end of a link would write wherever the link points.
    std::filesystem::path followedLink(const std::filesystem::path& path)
    {
        std::error_code error;
        const auto target = std::filesystem::canonical(path, error);
        if (error)
            throw AppError(ErrorKind::outputLinkDangles, { .texts = { path.string() } });
        return target;
    }

    void requireWritableFolder(const std::filesystem::path& file, const std::filesystem::path& shown)
    {
        const auto folder = folderOf(file);
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0)
            throwPlatformError(errno, shown.string());
        if (!S_ISDIR(status.st_mode))
            throwPlatformError(ENOTDIR, shown.string());
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw AppError(ErrorKind::outputNotWritable, { .texts = { shown.string() } });
    }
}

OutputTarget checkOutputTarget(const std::filesystem::path& path)
{
    struct stat link {};
    OutputTarget target { path, std::nullopt };
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        target.file = followedLink(path);

    struct stat existing {};
    if (::stat(target.file.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            throwPlatformError(EISDIR, path.string());
        // Renaming over /dev/null as root would take it from every other program.
        if (!S_ISREG(existing.st_mode))
            throwPlatformError(EINVAL, path.string());
        if ((existing.st_mode & 0222) == 0 || ::access(target.file.c_str(), W_OK) != 0)
            throw AppError(ErrorKind::outputNotWritable, { .texts = { path.string() } });
        // Set-id bits are not carried over to new content.
        target.keptMode = existing.st_mode & 0777;
    }
    requireWritableFolder(target.file, path);
    return target;
}

mode_t modeForReplacement(const OutputTarget& target)
{
    return target.keptMode.value_or(0666 & ~processUmask());
}

} // namespace zt3
