#include "IntermediateFile.h"

#include "core/FileIO.h"
#include "core/PlatformError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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
        const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            throwPlatformError(errno, folder.string());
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
    throwPlatformError(EEXIST, folder.string());
}

void IntermediateFile::append(std::string_view bytes)
{
    writeAll(fd_, bytes, path_);
}

IntermediateFile::~IntermediateFile()
{
    ::close(fd_);
    ::unlink(path_.c_str());
}

} // namespace zt3
