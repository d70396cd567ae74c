#pragma once

#include <cstddef>
#include <span>

namespace zt3 {

// Which reader measures a file. Decided from the first bytes only, never from the name.
enum class MediaFormat {
    gif,   // "GIF87a" or "GIF89a"
    heif,  // ISO base media file with a HEIF/HEIC brand in its "ftyp" box
    webpAnimation, // RIFF "WEBP" whose extended header ("VP8X") sets the animation flag
    other, // left to Qt's image readers (PNG, JPEG, TIFF, WebP, BMP...)
};

// Enough leading bytes for sniffMediaFormat to see every brand of a usual ftyp box.
inline constexpr std::size_t mediaFormatSniffLength = 64;

MediaFormat sniffMediaFormat(std::span<const unsigned char> head);

} // namespace zt3
