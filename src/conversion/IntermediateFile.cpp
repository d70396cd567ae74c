#include "IntermediateFile.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zt3 {

namespace {
    std::filesystem::path comparable(const std::filesystem::path& path)
    {
        return std::filesystem::absolute(path).lexically_normal();
    }
}

IntermediateFile::IntermediateFile(const std::filesystem::path& folder, std::string_view suffix,
    const std::vector<std::filesystem::path>& avoid)
{
    // A name taken by an output that does not exist yet is given back and drawn again;
    // mkostemps draws from 62^6 names, so a second draw practically never happens.
    constexpr int attempts = 16;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string name = (comparable(folder) / ".zt3-XXXXXX").string();
        name += suffix;
        const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            throwPlatformError(errno, folder.string());
        bool taken = false;
        for (const auto& output : avoid)
            taken = taken || comparable(output) == std::filesystem::path(name);
        if (!taken) {
            path_ = name;
            fd_ = fd;
            return;
        }
        ::close(fd);
        ::unlink(name.c_str());
    }
    throwPlatformError(EEXIST, folder.string());
}

void IntermediateFile::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throwPlatformError(written < 0 ? errno : EIO, path_.string());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

IntermediateFile::~IntermediateFile()
{
    ::close(fd_);
    ::unlink(path_.c_str());
}

} // namespace zt3
