#include "ConversionDeadline.h"

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    constexpr std::chrono::milliseconds startAllowance { 10'000 };
    // Source pixels a second that every run is allowed to be as slow as. With the start-up
    // allowance, the largest runs the limits accept take under a quarter of their deadline
    // here (bench/deadline.sh: a 100-megapixel PNG 1.8 s of 12, JPEG 1.2 s of 12, a GIF of
    // 2000 megapixel images 10.9 s of 50).
    constexpr double allowedPixelsPerSecond = 50'000'000.0;
}

std::chrono::milliseconds conversionDeadline(const PictureInfo& info)
{
    const double images = std::max<double>(1.0, static_cast<double>(info.frameCount));
    const double pixels = std::max(0.0, info.size.width) * std::max(0.0, info.size.height) * (info.isAnimated ? images : 1.0);
    const auto decoding = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(pixels / allowedPixelsPerSecond * 1000.0)));
    return startAllowance + decoding;
}

std::int64_t timeoutSeconds(std::chrono::milliseconds deadline)
{
    return (deadline.count() + 999) / 1000;
}

} // namespace zt3
