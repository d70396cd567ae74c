#include "ConversionLimits.h"

#include <algorithm>
#include <cmath>

namespace zt3 {

namespace {
    constexpr std::chrono::milliseconds startAllowance { 10'000 };
    // Source pixels a second of processor time that every run is allowed to be as slow
    // as. With the start-up allowance, the largest runs the limits accept use under a
    // quarter of their processor time here (bench/deadline.sh, zt3tool and ffmpeg
    // together: a 100-megapixel PNG 1.7 s of 12, JPEG 1.0 s of 12, a GIF of 2000
    // megapixel images 8.8 s of 50).
    constexpr double allowedPixelsPerSecond = 50'000'000.0;
    // No read of a working source leaves ffmpeg without any processor time this long.
    constexpr std::chrono::milliseconds idleAllowance { 10'000 };
    // A run is given a quarter of a processor at least.
    constexpr int wallTimesProcessorTime = 4;
}

ConversionLimits conversionLimits(const PictureInfo& info)
{
    const double images = std::max<double>(1.0, static_cast<double>(info.frameCount));
    const double pixels = std::max(0.0, info.size.width) * std::max(0.0, info.size.height) * (info.isAnimated ? images : 1.0);
    const auto decoding = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(pixels / allowedPixelsPerSecond * 1000.0)));
    const auto processorTime = startAllowance + decoding;
    return { processorTime, idleAllowance, wallTimesProcessorTime * processorTime };
}

std::int64_t timeoutSeconds(std::chrono::milliseconds limit)
{
    return (limit.count() + 999) / 1000;
}

} // namespace zt3
