#pragma once

#include "FramePalette.h"

#include <string>
#include <vector>

namespace zt3 {

// One full-screen image of a GIF: its own colour table and one palette index a pixel,
// rows from the top, pixels from the left.
struct IndexedImage {
    const std::vector<RGB8>* colours; // 1 to 256 entries
    std::vector<std::uint8_t> indices;
};

// A GIF89a of `images`, each `width` x `height` with a local colour table, shown for
// `delayHundredths` each, looping for ever.
std::string encodeGif(const std::vector<IndexedImage>& images, int width, int height, int delayHundredths);

} // namespace zt3
