#include "AnimationTimeline.h"

namespace zt3 {

std::int64_t shownDelayHundredths(std::optional<std::uint16_t> delay)
{
    return delay.value_or(0) < 2 ? 10 : *delay;
}

AnimationTimeline sampleTimeline(const std::vector<std::optional<std::uint16_t>>& delays, int frameCount)
{
    AnimationTimeline timeline;
    for (const auto& delay : delays)
        timeline.periodHundredths += shownDelayHundredths(delay);

    // Image i is on screen at t_k = k * P / n when n * start_i <= k * P < n * end_i;
    // both sides are scaled by n so that no division rounds. At most 65535 hundredths
    // per image and far fewer than 2^40 images keep every product inside 64 bits.
    const std::int64_t count = frameCount;
    std::size_t image = 0;
    std::int64_t endScaled = count * shownDelayHundredths(delays[0]);
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t momentScaled = k * timeline.periodHundredths;
        while (momentScaled >= endScaled && image + 1 < delays.size()) {
            ++image;
            endScaled += count * shownDelayHundredths(delays[image]);
        }
        timeline.imageOfFrame.push_back(image);
    }
    return timeline;
}

} // namespace zt3
