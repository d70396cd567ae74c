#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {

// How a PNG stores its pixels, as its header and the chunks before its image data say.
struct PngPixelFormat {
    int bitDepth = 0;   // bits per sample: 1, 2, 4, 8 or 16
    int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    // The data of the transparency chunk (tRNS) before the image data, as stored (at most
    // its first 256 bytes); nothing without one.
    std::optional<std::string> transparency;
};

// Reads the header and walks the chunk headers up to the first image data ("IDAT"), through `fd` without moving its position. Nothing when the
// file is not a PNG or its header is missing or too short; a read error is a platform error.
std::optional<PngPixelFormat> readPngPixelFormat(int fd);

// One pass of a frame's rows (the only one without interlacing): how many pixels wide
// and how many rows. Passes without pixels are left out, as PNG stores none of them.
struct FramePass {
    std::size_t width;
    std::size_t rows;
};
std::vector<FramePass> framePasses(std::uint32_t width, std::uint32_t height, bool interlaced);

} // namespace zt3
