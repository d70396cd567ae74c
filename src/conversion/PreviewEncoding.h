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

// The preview GIF of a raw animation image (RGB565, high byte first): the gadget's own
// colours in a local colour table per frame, undithered, 10 frames a second, looping
// for ever.
std::string encodePreviewGIF(const std::string& rgb565, const std::vector<FramePalette>& palettes,
    const ScreenProfile& profile);

// Reads a preview written to `written` back with our own GIF reader: a file that is not a
// GIF of profile.frameCount images of the profile's size throws the AppError
// previewIncomplete (orientedPreviewIncomplete for `PreviewRole::oriented`) naming `shown`.
void requireCompletePreview(const std::filesystem::path& written, const std::filesystem::path& shown,
    const ScreenProfile& profile, PreviewRole role);

} // namespace zt3
