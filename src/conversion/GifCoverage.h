#pragma once

#include "GifReader.h"
#include "RGBAPicture.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zt3 {

// ffmpeg's GIF decoder paints the parts of the logical screen that no image has covered
// yet with the file's background colour. Nothing was drawn there, so they are
// transparent: the background the user picked shows through, as in a viewer.

// Columns [begin, end) of one screen row that images cover, with the first image (its
// index in file order) that covers them.
struct GifCoveredSpan {
    int begin = 0;
    int end = 0;
    std::uint32_t firstImage = 0; // the image limit keeps indices far below 2^32

    bool operator==(const GifCoveredSpan&) const = default;
};

// Which images cover which parts of a GIF's logical screen.
struct GifCoverage {
    int width = 0;
    int height = 0;
    // One list a row, from the top: its covered columns in order, disjoint. A column
    // in none of them is covered by no image of the file.
    std::vector<std::vector<GifCoveredSpan>> rows;
};

// The coverage of the logical screen by the images' rectangles, each cut to the screen.
// A screen without a size takes the first image's, as the decoders do. A row holds at
// most one span a column and three for each image that crosses it; a row covered
// whole takes no more, and once all are, the later images are not looked at.
GifCoverage gifCoverage(const GifStructure& structure);

// The columns [begin, end) of row `y` that no image up to and including `image` covers,
// in order.
struct GifColumns {
    int begin = 0;
    int end = 0;

    bool operator==(const GifColumns&) const = default;
};
std::vector<GifColumns> uncoveredColumns(const GifCoverage& coverage, std::size_t image, int y);

// Makes transparent (alpha 0) the pixels of the decoded image `image` at the screen's full
// size (width x height RGBA pixels, rows from the top) that no image up to and including
// it covers. A picture of any other size is left as it is.
void clearUncovered(std::span<std::uint8_t> rgba, int width, int height, const GifCoverage& coverage, std::size_t image);

} // namespace zt3
