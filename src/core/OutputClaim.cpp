/*
 * Reserves an output name by creating, with O_EXCL, first a marker file and then the file itself,
 * and later removes the marker and, for an unfilled claim, the still-empty file.
 */
#include "OutputClaim.h"

#include "PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace zt3 {

namespace {
    bool createExclusively(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Only EEXIST means the name is taken; any other failure is thrown.
        if (errno != EEXIST)
            throwPlatformError(errno, path.string());
        return false;
    }
}

std::filesystem::path claimMarkerOf(const std::filesystem::path& path)
{
    std::string name(claimMarkerPrefix);
    name += path.filename().string();
    return path.parent_path() / name;
}

bool claimOutputFile(const std::filesystem::path& path)
{
    const auto marker = claimMarkerOf(path);
    // The marker first: a kill between the two steps leaves a marker without its file,
    // never an unmarked empty claim.
    if (!createExclusively(marker))
        return false;
    // If creating the file throws, the marker just made is removed before the error goes on; if
    // the file exists already, the marker is removed and false returned.
    try {
        if (createExclusively(path))
            return true;
    } catch (...) {
        ::unlink(marker.c_str());
        throw;
    }
    ::unlink(marker.c_str());
    return false;
}

void settleClaim(const std::filesystem::path& path, bool filled) noexcept
{
    const auto marker = claimMarkerOf(path);
    struct stat markerStatus {};
    // No marker means no claim of this process is open on the path, so nothing is touched.
    if (::lstat(marker.c_str(), &markerStatus) != 0)
        return;
    struct stat status {};
    // lstat means a link or a file that has received bytes is kept; only an empty regular file at
    // the path is removed.
    if (!filled && ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0)
        ::unlink(path.c_str());
    ::unlink(marker.c_str());
}

} // namespace zt3
