#include "ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace zt3 {

QSize openingWindowSize(QSize designed, QSize room)
{
    return { std::clamp(designed.width(), 1, std::max(room.width(), 1)),
        std::clamp(designed.height(), 1, std::max(room.height(), 1)) };
}

int sharpScaleStep(double devicePixelRatio)
{
    // Beyond 4 the preview would outgrow any screen before its first sharp size.
    for (int step = 1; step <= 4; ++step) {
        const double devicePixels = step * devicePixelRatio;
        if (std::abs(devicePixels - std::round(devicePixels)) < 1e-3)
            return step;
    }
    return 1;
}

} // namespace zt3
