#pragma once

#include <cstdint>
#include <vector>

namespace zt3 {

// A decoded picture: rows from the top, pixels from the left, each red, green, blue and
// alpha bytes, alpha not premultiplied.
struct RGBAPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

} // namespace zt3
