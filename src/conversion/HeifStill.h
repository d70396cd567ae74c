#pragma once

#include <filesystem>

namespace zt3 {

// Decodes the primary image of a HEIC or HEIF file at full size, with the rotation and
// mirroring that the file records applied and transparent parts premultiplied onto
// black, and writes it atomically to `ppmPath` as a binary ("P6") PPM picture.
void writeHeifStillAsPPM(const std::filesystem::path& sourcePath, const std::filesystem::path& ppmPath);

} // namespace zt3
