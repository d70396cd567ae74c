/*
 * Turns a picture's decoded pixel count into processor, idle and wall-clock limits; wall time is a
 * multiple of processor time.
 */
#include "ConversionLimits.h"

#include <algorithm>
#include <cmath>

namespace zt3 {

ConversionLimits conversionLimits(const PictureInfo& info, const ConversionAllowances& allowances)
{
    const double images = std::max<double>(1.0, static_cast<double>(info.frameCount));
    const double pixels = std::max(0.0, info.size.width) * std::max(0.0, info.size.height) * (info.isAnimated ? images : 1.0);
    // A 100-megapixel still at 50 million a second decodes in 2'000 ms; with the 10'000 ms start,
    // processor time is 12 s and wall time 48 s.
    const auto decoding = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(pixels / allowances.pixelsPerSecond * 1000.0)));
    const auto processorTime = allowances.startTime + decoding;
    return { processorTime, allowances.idleTime, allowances.wallTimesProcessorTime * processorTime };
}

std::int64_t timeoutSeconds(std::chrono::milliseconds limit)
{
    return (limit.count() + 999) / 1000;
}

} // namespace zt3
