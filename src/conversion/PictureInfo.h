#pragma once

#include <cstdint>

namespace zt3 {

struct PixelSize {
    double width = 0;
    double height = 0;
};

// A picture's size as its file declares it, before anything is decoded.
struct DeclaredSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// What inspection learns about a source picture; preparation returns it with
// `duration` set to the sampling period.
struct PictureInfo {
    PixelSize size;
    std::int64_t frameCount = 0;
    double duration = 0;
    bool isAnimated = false;
};

} // namespace zt3
