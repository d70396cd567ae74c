#pragma once

#include "PictureInfo.h"

#include <chrono>
#include <cstdint>

namespace zt3 {

// How long one ffmpeg run of a conversion may take: a fixed start-up allowance and time
// for every source pixel it decodes (each image of an animation is decoded at its full
// screen size), at a rate well below what ffmpeg reaches here (bench/deadline.sh
// measures it), so that only a run that hangs (a source whose reads block, a decoder
// that loops) reaches it. Within the limits (PictureSizeLimit) it stays under a minute:
// 12 s for a 100-megapixel picture, 50 s for the largest animation.
std::chrono::milliseconds conversionDeadline(const PictureInfo& info);

// The deadline in whole seconds, rounded up, as a timed-out conversion names it.
std::int64_t timeoutSeconds(std::chrono::milliseconds deadline);

} // namespace zt3
