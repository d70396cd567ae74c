#pragma once

#include <filesystem>

namespace zt3 {

// Decodes a still picture once with Qt's readers and throws AppError "无法解码这张图片。"
// when that fails. ffmpeg, given a still it cannot decode together with "-loop 1",
// retries it forever and never exits; this check keeps such files away from it.
void requireDecodableStill(const std::filesystem::path& path);

} // namespace zt3
