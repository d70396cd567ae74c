#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zt3 {

// Which source image each output frame shows, over exactly one loop of an animation.
struct AnimationTimeline {
    std::int64_t periodHundredths = 0;
    std::vector<std::size_t> imageOfFrame; // one entry per output frame
};

// The delay in hundredths that players give an image: what the file says, except that
// a delay below 2 hundredths (or none) is shown for 10.
std::int64_t shownDelayHundredths(std::optional<std::uint16_t> delay);

// Samples `frameCount` equally spaced moments of one loop: frame k shows the image on
// screen at k * P / frameCount, image i covering [start_i, end_i). Exact integer
// arithmetic, linear in the number of images. `delays` must not be empty.
AnimationTimeline sampleTimeline(const std::vector<std::optional<std::uint16_t>>& delays, int frameCount);

// The same for images shown for `shown` ticks each (any one unit, all positive, their
// sum times frameCount within 64 bits); the period is their sum, in the same unit.
struct ShownTimeline {
    std::int64_t period = 0;
    std::vector<std::size_t> imageOfFrame;
};
ShownTimeline sampleShownTimeline(const std::vector<std::int64_t>& shown, int frameCount);

} // namespace zt3
