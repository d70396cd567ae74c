/*
 * Owns a descriptor, closing it on destruction, and names its /proc entry.
 */
#include "OpenedFile.h"

#include <unistd.h>

#include <string>

namespace zt3 {

OpenedFile::~OpenedFile()
{
    ::close(fd_);
}

std::filesystem::path descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace zt3
