#pragma once

#include "FramePalette.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zt3 {

// The palette of every frame of a raw animation image; frames equal to the one before
// share its palette (a still is quantised once). Turning a frame keeps its colours, so
// the turned previews use the same palettes.
std::vector<FramePalette> framePalettes(const std::string& rgb565, const ScreenProfile& profile);

// The preview GIF of a raw animation image (RGB565, high byte first): the gadget's own
// colours in a local colour table per frame, undithered, 10 frames a second, looping
// for ever.
std::string encodePreviewGIF(const std::string& rgb565, const std::vector<FramePalette>& palettes,
    const ScreenProfile& profile);

// Reads a written preview back with our own GIF reader: a file that is not a GIF of
// profile.frameCount images of the profile's size throws the AppError `failurePrefix` +
// what went wrong.
void requireCompletePreview(const std::filesystem::path& written, const std::filesystem::path& shown,
    const ScreenProfile& profile, const std::string& failurePrefix);

} // namespace zt3
