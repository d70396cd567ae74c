#pragma once

#include <cstddef>

namespace zt3 {

// How colour values become RGB565 levels.
enum class Quantisation {
    truncate, // the top 5, 6 and 5 bits of the value rounded to 8 bits, as the plain conversion does
    nearest,  // the level whose panel colour lies nearest (level * 255 / 31 or / 63)
    dither,   // an 8x8 ordered dither between the two nearest levels, so slow gradients keep their mean
};

// Turns width x height pixels of red, green and blue values (0 to 255, three floats a
// pixel, rows from the top) into RGB565 values stored high byte first in `out`
// (2 * width * height bytes).
void quantiseToRGB565(const float* rgb, int width, int height, Quantisation quantisation, unsigned char* out);

} // namespace zt3
