#include "PictureFile.h"

#include "core/FileIO.h"
#include "core/PlatformError.h"

#include <cerrno>
#include <unistd.h>

namespace zt3 {

std::unique_ptr<QFile> openPictureFile(const std::filesystem::path& path)
{
    const int fd = openRegularFile(path);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throwPlatformError(EIO, path.string());
    }
    return file;
}

} // namespace zt3
