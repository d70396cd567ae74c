#pragma once

#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <string>

namespace zt3 {

// Applies `orientation` to every frame of a raw animation image held in memory.
// Throws the AppError naming the expected and actual length unless `input` is exactly
// profile.byteCount() bytes; `output` receives an image of the same size.
void transformRGB565InMemory(const std::string& input, std::string& output, OrientationCompensation orientation,
    const ScreenProfile& profile);

// Reads a raw animation image, applies `orientation` and writes the result atomically.
// Input and output may be the same path. Only a regular file is read, and never more
// than one byte beyond the image's size (see openRegularFile for other files).
void transformRGB565(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
    OrientationCompensation orientation, const ScreenProfile& profile);

} // namespace zt3
