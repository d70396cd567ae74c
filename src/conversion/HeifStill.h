#pragma once

#include "IntermediateFile.h"

#include <filesystem>
#include <memory>

struct heif_image;

namespace zt3 {

// The primary image of a HEIC or HEIF file, decoded at full size with the rotation and
// mirroring that the file records applied.
struct HeifStill {
    std::shared_ptr<heif_image> image;
    const unsigned char* pixels = nullptr; // interleaved RGB, or RGBA when hasAlpha
    int stride = 0;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
};

HeifStill decodeHeifStill(const std::filesystem::path& sourcePath);

// What ffmpeg is handed: a binary PPM ("P6") of an opaque picture, a PAM ("P7",
// RGB_ALPHA) that keeps the alpha of one with transparent parts.
const char* heifStillSuffix(const HeifStill& still);

// Writes the picture row by row into `file` in the format heifStillSuffix names.
void writeHeifStill(const HeifStill& still, IntermediateFile& file);

} // namespace zt3
