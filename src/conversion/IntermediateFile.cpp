/*
 * Owns one scratch file, named in a folder or anonymous in memory, read and written through its
 * descriptor; the destructor closes it and unlinks only a named one.
 */
#include "IntermediateFile.h"

#include "core/FileIO.h"
#include "core/PlatformError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zt3 {

IntermediateFile::IntermediateFile(const std::filesystem::path& folder, std::string_view suffix,
    const std::vector<std::filesystem::path>& avoid)
{
    // A name taken by an output that does not exist yet is given back and drawn again;
    // mkostemps draws from 62^6 names, so a second draw practically never happens.
    constexpr int attempts = 16;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string name = (std::filesystem::absolute(folder) / intermediateNamePrefix).string();
        name += "XXXXXX";
        name += suffix;
        // mkostemps replaces the six X's before the suffix in place, so name then holds the
        // created file's name.
        const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            throwPlatformError(errno, folder.string());
        // Checked after creation, since an output that does not exist yet cannot be excluded by
        // O_EXCL.
        const bool taken = std::any_of(
            avoid.begin(), avoid.end(), [&](const auto& output) { return namesSameFile(output, name); });
        if (!taken) {
            path_ = name;
            fd_ = fd;
            return;
        }
        ::close(fd);
        ::unlink(name.c_str());
    }
    // Reached only when all sixteen draws named an output.
    throwPlatformError(EEXIST, folder.string());
}

IntermediateFile::IntermediateFile(InMemory, std::string_view purpose)
    : fd_(::memfd_create(std::string(purpose).c_str(), MFD_CLOEXEC))
    , named_(false)
{
    if (fd_ < 0)
        throwPlatformError(errno, std::string(purpose));
    // A memfd has no name in a folder; this path reaches it through the descriptor while it stays
    // open.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

void IntermediateFile::append(std::string_view bytes)
{
    writeAll(fd_, bytes, path_);
}

std::uint64_t IntermediateFile::size() const
{
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        throwPlatformError(errno, path_.string());
    return static_cast<std::uint64_t>(status.st_size);
}

void IntermediateFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    auto* bytes = static_cast<char*>(buffer);
    for (std::size_t done = 0; done < count;) {
        const ssize_t read = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        // A zero read, the file ending short of count, is reported as EIO.
        if (read <= 0)
            throwPlatformError(read < 0 ? errno : EIO, path_.string());
        done += static_cast<std::size_t>(read);
    }
}

IntermediateFile::~IntermediateFile()
{
    ::close(fd_);
    // A memfd disappears with its last descriptor, so only a named file needs unlinking.
    if (named_)
        ::unlink(path_.c_str());
}

} // namespace zt3
