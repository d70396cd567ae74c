#pragma once

#include "core/ScreenProfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zt3 {

// One preview GIF to write: `rgb24` holds profile.frameCount frames of R, G, B bytes.
struct PreviewFrames {
    std::string rgb24;
    std::filesystem::path target; // absolute
};

// The colours the gadget shows for a raw animation image: each RGB565 value (high byte
// first) widened to 8 bits a channel by bit replication, as a panel drives them.
std::string gadgetColoursRGB24(const std::string& rgb565);

// Has ffmpeg encode every preview as a GIF of its frames at 10 frames a second that
// loops for ever, each frame with a local colour table of its own colours and no
// dithering (at most 256 colours come through exactly), all in one run, then checks each written file with our own GIF
// reader. The frames travel through hidden intermediates in `workFolder` that are
// never one of `avoid`. ffmpeg's failure, or a file that is not a GIF of
// profile.frameCount images of the profile's size (ffmpeg can end with status 0 on a
// full disk), throws the AppError `failurePrefix` + what went wrong.
void encodePreviewGIFs(const std::string& ffmpegPath, const std::vector<PreviewFrames>& previews,
    const std::filesystem::path& workFolder, const std::vector<std::filesystem::path>& avoid,
    const ScreenProfile& profile, const std::string& failurePrefix);

} // namespace zt3
