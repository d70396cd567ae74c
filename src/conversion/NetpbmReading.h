#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zt3 {

// The header of one PAM picture ("P7", DEPTH 4, MAXVAL 255, TUPLTYPE RGB_ALPHA) as ffmpeg
// writes it: the picture's size, and the header's length in bytes, after which come
// width x height RGBA pixels.
struct PamHeader {
    int width;
    int height;
    std::size_t length;
};

// Reads the header at the start of `bytes`. Nothing when it is not such a header, or
// when its picture has more than `maxPixels` pixels.
std::optional<PamHeader> readPamHeader(std::string_view bytes, std::int64_t maxPixels);

} // namespace zt3
