#pragma once

#include "IntermediateFile.h"

#include <filesystem>

namespace zt3 {

// Decodes the primary image of a HEIC or HEIF file at full size, with the rotation and
// mirroring that the file records applied and transparent parts premultiplied onto
// black, and writes it row by row into `ppm` as a binary ("P6") PPM picture.
void writeHeifStillAsPPM(const std::filesystem::path& sourcePath, IntermediateFile& ppm);

} // namespace zt3
