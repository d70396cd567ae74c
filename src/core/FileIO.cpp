#include "FileIO.h"

#include "AppError.h"
#include "PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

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

    // Reads from `fd` into `data` after its first `filled` bytes until end of file, or,
    // unless `grow`, until `data` is full. Returns the bytes held; a read error is thrown.
    std::size_t readInto(int fd, const std::filesystem::path& path, std::string& data, std::size_t filled, bool grow)
    {
        for (;;) {
            if (filled == data.size()) {
                if (!grow)
                    return filled;
                data.resize(data.size() * 2);
            }
            const ssize_t count = ::read(fd, data.data() + filled, data.size() - filled);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                ::close(fd);
                throwPlatformError(error, path.string());
            }
            if (count == 0)
                return filled;
            filled += static_cast<std::size_t>(count);
        }
    }

    int openForReading(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throwPlatformError(errno, path.string());
        return fd;
    }

    struct stat statusOf(int fd, const std::filesystem::path& path)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            const int error = errno;
            ::close(fd);
            throwPlatformError(error, path.string());
        }
        return status;
    }

    // Symbolic links, "." and ".." resolved as far as the path exists.
    std::filesystem::path resolvedPath(const std::filesystem::path& path)
    {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(path, error);
        if (error)
            return path.lexically_normal();
        const auto resolved = std::filesystem::weakly_canonical(absolute, error);
        return error ? absolute.lexically_normal() : resolved;
    }
}

int openRegularFile(const std::filesystem::path& path)
{
    // O_NONBLOCK only so that opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwPlatformError(errno, path.string());
    const struct stat status = statusOf(fd, path);
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        throwPlatformError(EISDIR, path.string());
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw AppError(ErrorKind::cannotReadFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throwPlatformError(error, path.string());
    }
    return fd;
}

bool namesSameFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    struct stat firstStatus {};
    struct stat secondStatus {};
    if (::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0)
        return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
    return resolvedPath(first) == resolvedPath(second);
}

std::string readWholeFile(const std::filesystem::path& path)
{
    const int fd = openForReading(path);
    // Read straight into a buffer of the file's size, so a large file is neither copied
    // chunk by chunk nor moved on every growth; the loop still copes with a file that
    // grows or shrinks meanwhile, or has no size (a pipe).
    const struct stat status = statusOf(fd, path);
    std::string data(S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1 : std::size_t { 1 << 16 },
        '\0');
    data.resize(readInto(fd, path, data, 0, true));
    ::close(fd);
    return data;
}

std::string readFileHead(const std::filesystem::path& path, std::size_t count)
{
    const int fd = openRegularFile(path);
    std::string data(count, '\0');
    data.resize(readInto(fd, path, data, 0, false));
    ::close(fd);
    return data;
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throwPlatformError(written < 0 ? errno : EIO, path.string());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void atomicWriteFile(const std::filesystem::path& target, std::string_view data)
{
    // A pipe, a device or a socket at the target is not a file of ours to replace:
    // renaming over /dev/null as root would take it from every other program.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
        throwPlatformError(EINVAL, target.string());
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "." + std::string.
    // The target's name is cut short where the longest name (255 bytes) would not
    // leave room for the dot and the random part.
    constexpr std::size_t longestName = 255, added = 8;
    std::string hiddenName(".");
    hiddenName.append(target.filename().string().substr(0, longestName - added)).append(".XXXXXX");
    std::string temporary = (folder / hiddenName).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throwPlatformError(errno, target.string());

    const auto failWith = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throwPlatformError(error, target.string());
    };
    // mkostemp creates the file 0600; give it the permissions a new file would get.
    if (::fchmod(fd, 0666 & ~processUmask()) != 0)
        failWith(errno);
    try {
        writeAll(fd, data, target);
    } catch (const std::system_error& error) {
        failWith(error.code().value());
    }
    if (::fsync(fd) != 0)
        failWith(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwPlatformError(error, target.string());
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwPlatformError(error, target.string());
    }
}

} // namespace zt3
