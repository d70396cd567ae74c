#include "MappedFile.h"

#include "PlatformError.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>

namespace zt3 {

MappedFile::MappedFile(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throwPlatformError(errno, "");
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ == 0) // mmap refuses an empty mapping; there is nothing to read anyway
        return;
    void* mapped = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        throwPlatformError(errno, "");
    data_ = static_cast<std::uint8_t*>(mapped);
}

MappedFile::~MappedFile()
{
    if (data_)
        ::munmap(data_, size_);
}

} // namespace zt3
