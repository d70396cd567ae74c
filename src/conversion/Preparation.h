#pragma once

#include "PictureInfo.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <map>
#include <string>

namespace zt3 {

// Converts a GIF or still picture into the raw animation image at `rawURL` and a
// preview GIF at `previewURL` that shows the gadget's own colours, through the ffmpeg
// program at `ffmpegPath`, decoding the source once. `orientedPreviews` asks for more
// preview GIFs of the same frames, each turned the way its orientation will be burnt.
PictureInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews = {});

} // namespace zt3
