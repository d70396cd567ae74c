#pragma once

#include "PictureInfo.h"

#include <chrono>
#include <cstdint>

namespace zt3 {

// What ends one ffmpeg run of a conversion. Each bounds a different failure, so that a
// run making progress on a busy machine is never stopped for time it was not given.
struct ConversionLimits {
    // Processor time (ffmpeg's own, user and system): a fixed start-up allowance and time
    // for every source pixel it decodes (each image of an animation is decoded at its
    // full screen size), at a rate well below what ffmpeg reaches here (bench/deadline.sh
    // measures it), so that only a decoder that loops reaches it. Within the limits
    // (PictureSizeLimit) it stays under a minute: 12 s for a 100-megapixel picture, 50 s
    // for the largest animation.
    std::chrono::milliseconds processorTime;
    // Time on the clock in which ffmpeg uses no processor at all, as when its reads of
    // the source block.
    std::chrono::milliseconds idleTime;
    // Time on the clock in all, several times the processor time, so that every run ends
    // even on a machine that gives it only a small share of a processor.
    std::chrono::milliseconds wallTime;
};

ConversionLimits conversionLimits(const PictureInfo& info);

// A limit in whole seconds, rounded up, as a stopped conversion names it.
std::int64_t timeoutSeconds(std::chrono::milliseconds limit);

} // namespace zt3
