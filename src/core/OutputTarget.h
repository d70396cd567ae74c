#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace zt3 {

// Where a write to an output path lands, and the permission bits the new file gets.
struct OutputTarget {
    // The file that is replaced: the path itself, or, for a symbolic link, the file the
    // link leads to, so that the link stays a link and its target gets the new content.
    std::filesystem::path file;
    // The bits of the file being replaced; nothing for a new file, which gets the bits
    // a new file gets under the process's umask.
    std::optional<mode_t> keptMode;
};

// Checks that `path` may be written and tells where the write lands. A file marked
// read-only (no write bit at all) is refused even for the superuser: its owner asked for
// it to be kept. A pipe, device or socket is refused (EINVAL), a folder too (EISDIR); a
// missing folder is a platform error naming `path`. A file or folder the user may not
// write is the AppError outputNotWritable, a link that leads nowhere outputLinkDangles,
// each naming the path.
OutputTarget checkOutputTarget(const std::filesystem::path& path);

// The bits to give a new file that replaces `target`.
mode_t modeForReplacement(const OutputTarget& target);

} // namespace zt3
