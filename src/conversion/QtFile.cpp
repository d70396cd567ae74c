/*
 * Opens a path for reading by its raw bytes and wraps the descriptor in a QFile.
 */
#include "QtFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace zt3 {

std::unique_ptr<QFile> openQtFile(const std::filesystem::path& path)
{
    auto file = std::make_unique<QFile>();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A descriptor the QFile does not take is closed here, so it is not left open.
    if (descriptor >= 0 && !file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(descriptor);
    return file;
}

} // namespace zt3
