#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zt3 {

// Reads a whole file. Failures are platform errors naming the path.
std::string readWholeFile(const std::filesystem::path& path);

// Reads at most the first `count` bytes of a file (fewer when it is shorter).
std::string readFileHead(const std::filesystem::path& path, std::size_t count);

// Replaces `target` with `data` in one step: the bytes go to a temporary file in the
// target's folder, are flushed to disk, and the temporary file is renamed over the
// target. On any failure the temporary file is removed and the target keeps its old
// content. Failures are platform errors naming the path.
void atomicWriteFile(const std::filesystem::path& target, std::string_view data);

} // namespace zt3
