#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace zt3 {

// The orientation (1 to 8, as EXIF numbers them) that a TIFF-structured EXIF block
// records in its first directory; 1 (upright) when it records none or cannot be read.
// A leading "Exif\0\0", which some writers keep, is skipped.
int exifOrientation(std::span<const unsigned char> exif);

// The EXIF orientation of a PNG (its eXIf chunk), WebP file (its EXIF chunk) or JPEG
// (its first APP1 segment holding EXIF, before the first scan); 1 for every other file,
// and for one without a readable orientation. Walks the chunk or segment headers only
// and reads no more than one small EXIF block.
int recordedOrientation(const std::filesystem::path& path);

// The same for a regular file open as `fd`, read without moving its position.
int recordedOrientation(int fd);

// Whether a picture stored in `orientation` stands upright a quarter turn away: its
// upright width is its stored height (5 to 8).
bool turnsAQuarter(int orientation);

// The ffmpeg filters, each followed by a comma, that stand a picture stored in
// `orientation` upright; empty for 1 and for numbers outside 1 to 8.
std::string uprightFilters(int orientation);

} // namespace zt3
