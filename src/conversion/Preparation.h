#pragma once

#include "ConversionNote.h"
#include "Framing.h"
#include "PictureInfo.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zt3 {

// Converts a GIF or still picture into the raw animation image at `rawURL` and a
// preview GIF at `previewURL` that shows the gadget's own colours, through the ffmpeg
// program at `ffmpegPath`, decoding the source once. `orientedPreviews` asks for more
// preview GIFs of the same frames, each turned the way its orientation will be burnt.
PictureInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews = {});

struct PreparedMedia {
    PictureInfo info;
    std::vector<ConversionNote> notes; // for the log, see DecodedSource::notes
};

// prepareMediaFiles with the picture put on the screen as `framing` says.
PreparedMedia prepareFramedMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const Framing& framing);

// Writes a raw animation image (RGB565, high byte first) atomically to `rawURL`, checks
// its size on disk, then writes its preview GIF and the turned ones. This is what a
// conversion writes once its frames are made, and what a framing chosen later writes.
void writeAnimationFiles(const std::string& rgb565, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews = {});

} // namespace zt3
