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

// What the limits are made of. Each conversion is given the defaults; a test gives a run
// limits short enough to reach.
struct ConversionAllowances {
    // Processor time for starting up, whatever is decoded.
    std::chrono::milliseconds startTime { 10'000 };
    // Source pixels a second of processor time that every run is allowed to be as slow
    // as. With the start-up allowance, the largest runs the limits accept use under a
    // quarter of their processor time here (bench/deadline.sh, zt3tool and ffmpeg
    // together: a 100-megapixel PNG 1.7 s of 12, JPEG 1.0 s of 12, a GIF of 2000
    // megapixel images 8.8 s of 50).
    double pixelsPerSecond = 50'000'000.0;
    // No read of a working source leaves ffmpeg without any processor time this long.
    std::chrono::milliseconds idleTime { 10'000 };
    // A run is given a quarter of a processor at least.
    int wallTimesProcessorTime = 4;
};

ConversionLimits conversionLimits(const PictureInfo& info, const ConversionAllowances& allowances = {});

// A limit in whole seconds, rounded up, as a stopped conversion names it.
std::int64_t timeoutSeconds(std::chrono::milliseconds limit);

} // namespace zt3
