#include "AnimationTimeline.h"

namespace zt3 {

std::int64_t shownDelayHundredths(std::optional<std::uint16_t> delay)
{
    return delay.value_or(0) < 2 ? 10 : *delay;
}

AnimationTimeline sampleTimeline(const std::vector<std::optional<std::uint16_t>>& delays, int frameCount)
{
    std::vector<std::int64_t> shown;
    shown.reserve(delays.size());
    for (const auto& delay : delays)
        shown.push_back(shownDelayHundredths(delay));
    ShownTimeline sampled = sampleShownTimeline(shown, frameCount);
    return { sampled.period, std::move(sampled.imageOfFrame) };
}

ShownTimeline sampleShownTimeline(const std::vector<std::int64_t>& shown, int frameCount)
{
    ShownTimeline timeline;
    for (const std::int64_t ticks : shown)
        timeline.period += ticks;

    // Image i is on screen at t_k = k * P / n when n * start_i <= k * P < n * end_i;
    // both sides are scaled by n so that no division rounds.
    const std::int64_t count = frameCount;
    std::size_t image = 0;
    std::int64_t endScaled = count * shown[0];
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t momentScaled = k * timeline.period;
        while (momentScaled >= endScaled && image + 1 < shown.size()) {
            ++image;
            endScaled += count * shown[image];
        }
        timeline.imageOfFrame.push_back(image);
    }
    return timeline;
}

} // namespace zt3
