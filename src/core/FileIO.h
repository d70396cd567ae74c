#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zt3 {

// Reads a whole file. Failures are platform errors naming the path.
std::string readWholeFile(const std::filesystem::path& path);

// Opens a regular file for reading without ever waiting on it. A FIFO, socket or device,
// which could block or never end, is refused at once with the AppError
// ErrorKind::cannotReadFile; a folder (EISDIR) or a missing or unreadable file is a platform
// error naming the path. The descriptor is close-on-exec and blocking.
int openRegularFile(const std::filesystem::path& path);

// Reads at most the first `count` bytes of a regular file (fewer when it is shorter);
// refuses other files as openRegularFile does.
std::string readFileHead(const std::filesystem::path& path, std::size_t count);

// Reads at most `count` bytes of an open file from `offset` (fewer at its end), without
// moving its position. A read error is a platform error naming `path`.
std::string readFileAt(int fd, std::uint64_t offset, std::size_t count, const std::filesystem::path& path);

// Whether two paths name one file: the same device and inode when both exist, otherwise
// the same absolute path once symbolic links, "." and ".." are resolved.
bool namesSameFile(const std::filesystem::path& first, const std::filesystem::path& second);
// The same where the first file's status was had already (none: it could not be had).
bool namesSameFile(const std::optional<struct stat>& firstStatus, const std::filesystem::path& first,
    const std::filesystem::path& second);

// Writes all of `bytes` to `fd`, resuming after interrupted or partial writes. A failure
// is a platform error naming `path`.
void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path);

// Replaces `target` with `data` in one step: the bytes go to a temporary file in the
// target's folder, are flushed to disk, and the temporary file is renamed over the
// target (an OutputCommit of one file). On any failure the temporary file is removed and
// the target keeps its old content. A read-only target is refused, a replaced file keeps
// its permission bits, a symbolic link is written through to its file; a target that is
// a pipe, a device or a socket is refused (EINVAL), never replaced. Failures are platform
// errors naming the path, or AppErrors for a target the user may not write.
void atomicWriteFile(const std::filesystem::path& target, std::string_view data);

} // namespace zt3
