#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zt3 {

// Where an image lies on the logical screen, as its descriptor says; it may reach
// beyond the screen. Kept as the file's 16-bit fields: a file may hold very many images.
struct GifImageRect {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    bool operator==(const GifImageRect&) const = default;
};

// The layout of a GIF file as far as inspection needs it, read without decoding any
// pixel data.
struct GifStructure {
    int screenWidth = 0;  // logical screen size
    int screenHeight = 0;
    int firstImageWidth = 0; // size of the first image descriptor, 0 when there is none
    int firstImageHeight = 0;
    // One entry per complete image, in file order: the delay of the graphic control
    // extension before it in hundredths of a second, or nothing when it has none.
    std::vector<std::optional<std::uint16_t>> delays;
    // The walk ended at the trailer: false for a file that breaks off or turns into
    // something else, whose later images (if it had any) are lost.
    bool reachedTrailer = false;
    // One entry per complete image, in file order: its rectangle.
    std::vector<GifImageRect> images;
};

// Walks the header, the logical screen descriptor, the colour tables, the extensions
// and the image descriptors, skipping the image data sub-blocks. An image counts once
// its data has ended with the block terminator; a file that breaks off or turns into
// something else (including an image of zero size or with an LZW code size outside
// 1..11) keeps the images completed before that point. Never reads outside
// `bytes`. Returns nothing when the header or the logical screen descriptor is missing.
std::optional<GifStructure> readGifStructure(std::span<const unsigned char> bytes);

// The same, reading an open file from its current position to where the walk stops.
std::optional<GifStructure> readGifStructure(int fd);

} // namespace zt3
