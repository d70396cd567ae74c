/*
 * Wraps a descriptor of a regular file in a read-only QFile that owns it, closing the descriptor
 * and throwing a platform error naming the path when Qt will not take it.
 */
#include "PictureFile.h"

#include "core/FileIO.h"
#include "core/PlatformError.h"

#include "core/OpenedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zt3 {

std::unique_ptr<QFile> openPictureFile(const std::filesystem::path& path)
{
    const int fd = openRegularFile(path);
    auto file = std::make_unique<QFile>();
    // AutoCloseHandle hands the descriptor to the QFile, which closes it later; when open fails
    // nobody owns it, so it is closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throwPlatformError(EIO, path.string());
    }
    return file;
}

std::unique_ptr<QFile> openPictureFile(int fd)
{
    // Reopened through /proc rather than duplicated: a duplicate would share, and move,
    // the caller's file position.
    const int own = ::open(descriptorPath(fd).c_str(), O_RDONLY | O_CLOEXEC);
    // The new descriptor carries O_CLOEXEC, so child processes do not inherit it; on failure the
    // error names the caller's descriptor path.
    if (own < 0)
        throwPlatformError(errno, descriptorPath(fd).string());
    auto file = std::make_unique<QFile>();
    if (!file->open(own, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(own);
        throwPlatformError(EIO, descriptorPath(fd).string());
    }
    return file;
}

} // namespace zt3
