#pragma once

#include "core/ChildProcess.h"

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <stop_token>

namespace zt3 {

// The bytes of a source, as they were when it was copied.
struct SourceCopy {
    // An anonymous memory file holding them, close-on-exec; read at any offset, mapped
    // or reopened through descriptorPath() as the source itself would be.
    FileDescriptor bytes;
    // The source's own, when it was opened; st_size bytes were copied.
    struct stat status {};
};

// How long copying a source may take.
struct SourceCopyLimits {
    // Opening may take this long, and so may each stretch of copying without a new byte:
    // a mount that answers nothing for so long has stopped answering.
    std::chrono::milliseconds silence { 10'000 };
    // However steadily a slow mount gives its bytes, copying ends once it has taken
    // `silence` and the time the file takes at this rate, far below any disk's or
    // network share's.
    std::int64_t bytesPerSecond = 1'000'000;
};

// The first bytes copied of a long source, shown to a HeadCheck.
inline constexpr std::size_t headBytes = 1 << 20;

// Looks at the first headBytes of a source and may throw, which ends the copy: a long file
// that is refused by its start is then never read, nor held, whole.
using HeadCheck = std::function<void(const std::string& head)>;

// Copies the regular file at `path` whole into memory, where it stays for as long as the
// SourceCopy does. A child process of ours opens and reads it, alone: a read from a mount
// that stopped answering (a network share, a FUSE file, an unplugged disk) may not
// return, even for SIGKILL, and would keep a thread of ours, and so the program, from
// ending; it keeps that child only, which is killed and left behind. Past one of
// `limits`, the AppError ErrorKind::sourceStalled. A source that cannot be opened or
// read, or is no regular file, is ErrorKind::cannotReadFile; one whose size or
// modification time changed while it was copied, ErrorKind::sourceChanged. Once `stop`
// is requested, ConversionCancelled at once. A source longer than headBytes is shown to
// `checkHead` once that much is copied.
SourceCopy copySource(const std::filesystem::path& path, const std::stop_token& stop,
    const SourceCopyLimits& limits = {}, const HeadCheck& checkHead = {});

// The status of the file at `path`, as stat(2) gives it, following links; none when it
// cannot be had (no such file, say). Asked by a child process, as copySource's reading
// is, since stat(2) blocks on a mount that stopped answering as a read does: past
// `limits.silence`, the AppError ErrorKind::sourceStalled; once `stop` is requested,
// ConversionCancelled.
std::optional<struct stat> statusOfSource(
    const std::filesystem::path& path, const std::stop_token& stop, const SourceCopyLimits& limits = {});

} // namespace zt3
