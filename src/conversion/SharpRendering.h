#pragma once

#include "FramePalette.h"
#include "Framing.h"
#include "SharpPictures.h"

#include <vector>

namespace zt3 {

// Renders `window` of `picture` onto a screen of width x height pixels by nearest-neighbour
// and returns its red, green and blue values (three floats a pixel, rows from the top).
// Screen pixel (i, j) takes the picture pixel that holds the centre of its area in the
// window: column floor(x + (i + 0.5) * w / width), row floor(y + (j + 0.5) * h / height),
// composited over `background` and rounded to a whole level; a centre off the picture
// shows the background. An opaque pixel keeps its colour exactly.
std::vector<float> renderSharpScreen(
    const SharpPicture& picture, const CropWindow& window, const RGB8& background, int width, int height);

} // namespace zt3
