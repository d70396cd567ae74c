#pragma once

#include "RGBAPicture.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zt3 {

// Reads a run of PAM pictures ("P7", DEPTH 4, MAXVAL 255, TUPLTYPE RGB_ALPHA) as ffmpeg
// writes them one after another. Each picture's size is checked against
// `maxPixelsEach` before anything is allocated for it. Returns nothing when the bytes
// are not exactly such a run.
std::optional<std::vector<RGBAPicture>> readPamPictures(std::string_view bytes, std::int64_t maxPixelsEach);

} // namespace zt3
