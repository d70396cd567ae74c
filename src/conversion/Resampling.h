#pragma once

#include "Framing.h"
#include "RGBAPicture.h"

#include <vector>

namespace zt3 {

// Renders `window` of `picture` onto a screen of width x height pixels and returns its
// red, green and blue values (0 to 255, three floats a pixel, rows from the top). Every
// picture pixel is first composited over `background`; whatever of the window lies
// outside the picture shows the background. Shrinking, a Lanczos-3 filter as wide as
// three screen pixels on each side; enlarging, bilinear interpolation between the
// nearest picture pixels. (Nearest-neighbour reads the full-size picture instead:
// renderSharpScreen.)
// Separable: one pass along the rows that the screen needs, one down the columns, so
// the work grows with the window's pixels plus the screen's.
std::vector<float> renderSmoothScreen(
    const RGBAPicture& picture, const CropWindow& window, const RGB8& background, int width, int height);

} // namespace zt3
