/*
 * Reads and writes files through POSIX descriptors: the open helpers check what was opened,
 * readInto and readFileAt loop over read and pread until a buffer is full or the file ends, and
 * writeAll loops over write. Failures are thrown through throwPlatformError with the path;
 * readInto, statusOf and openRegularFile close the descriptor before throwing. Whole-file
 * replacement is handed to an OutputCommit of one target.
 */
#include "FileIO.h"

#include "AppError.h"
#include "OutputCommit.h"
#include "PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace zt3 {

namespace {
    // Reads from `fd` into `data` after its first `filled` bytes until end of file, or,
    // unless `grow`, until `data` is full. Returns the bytes held; a read error is thrown.
    std::size_t readInto(int fd, const std::filesystem::path& path, std::string& data, std::size_t filled, bool grow)
    {
        for (;;) {
            if (filled == data.size()) {
                if (!grow)
                    return filled;
                // Doubling keeps the number of reads and moves logarithmic in the file's size; it
                // needs a non-empty buffer, which the one growing caller always gives.
                data.resize(data.size() * 2);
            }
            const ssize_t count = ::read(fd, data.data() + filled, data.size() - filled);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                // errno is saved before close, which may overwrite it; the descriptor is closed
                // here, so callers need not.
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
    // A folder is reported as EISDIR and any other non-regular file as an AppError, each after
    // closing the descriptor.
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        throwPlatformError(EISDIR, path.string());
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw AppError(ErrorKind::cannotReadFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK makes later reads wait for data as ordinary blocking reads do.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throwPlatformError(error, path.string());
    }
    return fd;
}

std::string readFileAt(int fd, std::uint64_t offset, std::size_t count, const std::filesystem::path& path)
{
    std::string data(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        // pread takes an absolute offset, so each pass continues at offset + filled and the
        // descriptor's position is untouched; on error the descriptor stays open, as the caller
        // owns it.
        const ssize_t read = ::pread(fd, data.data() + filled, count - filled, static_cast<off_t>(offset + filled));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throwPlatformError(errno, path.string());
        if (read == 0)
            break;
        filled += static_cast<std::size_t>(read);
    }
    data.resize(filled);
    return data;
}

bool namesSameFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    struct stat firstStatus {};
    // A first path that cannot be stat'ed passes as nullopt, which makes the overload compare
    // resolved paths.
    return namesSameFile(::stat(first.c_str(), &firstStatus) == 0 ? std::optional(firstStatus) : std::nullopt, first,
        second);
}

bool namesSameFile(const std::optional<struct stat>& firstStatus, const std::filesystem::path& first,
    const std::filesystem::path& second)
{
    struct stat secondStatus {};
    if (firstStatus && ::stat(second.c_str(), &secondStatus) == 0)
        return firstStatus->st_dev == secondStatus.st_dev && firstStatus->st_ino == secondStatus.st_ino;
    // Reached when either file is missing, so two names of a file not yet created compare equal
    // when they resolve to the same path.
    return resolvedPath(first) == resolvedPath(second);
}

std::string readWholeFile(const std::filesystem::path& path)
{
    const int fd = openForReading(path);
    // Read straight into a buffer of the file's size, so a large file is neither copied
    // chunk by chunk nor moved on every growth; the loop still copes with a file that
    // grows or shrinks meanwhile, or has no size (a pipe).
    const struct stat status = statusOf(fd, path);
    // The spare byte lets end of file show without growth: a 100-byte file gets a 101-byte buffer,
    // the first read returns 100, the next returns 0, and the result is cut to 100; an exactly
    // sized buffer would be full and doubled first. A pipe starts at 64 KiB.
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
    // With grow off, reading stops once count bytes are held, so a longer file is never read past
    // its head; a count of 0 returns an empty string at once.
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
        // A write of zero bytes is turned into EIO so that the loop cannot spin without progress.
        if (written <= 0)
            throwPlatformError(written < 0 ? errno : EIO, path.string());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void atomicWriteFile(const std::filesystem::path& target, std::string_view data)
{
    OutputCommit commit({ target });
    commit.stage(target, data);
    commit.commit();
}

} // namespace zt3
