#pragma once

#include "GIFInfo.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <string>

namespace zt3 {

// Converts a GIF or still picture into the raw animation image at `rawURL` and a
// preview GIF at `previewURL`, through the ffmpeg program at `ffmpegPath`.
GIFInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile);

} // namespace zt3
