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

// Which preview a failure names: the one shown beside the material, or one turned by an
// orientation compensation.
enum class PreviewRole { shown, oriented };

// Writes the preview GIF of a raw animation image (RGB565, high byte first) to
// `target`: the gadget's own colours in a local colour table per frame, undithered, 10
// frames a second, looping for ever. The written file is read back with our own GIF
// reader. A write failure throws the AppError previewNotWritten (orientedPreviewNotWritten
// for `PreviewRole::oriented`) with the platform's description; a file that is not a GIF of
// profile.frameCount images of the profile's size throws previewIncomplete (or
// orientedPreviewIncomplete) with its path.
void writePreviewGIF(const std::string& rgb565, const std::vector<FramePalette>& palettes,
    const std::filesystem::path& target, const ScreenProfile& profile, PreviewRole role);

} // namespace zt3
