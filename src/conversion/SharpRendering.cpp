#include "SharpRendering.h"

#include <cmath>

namespace zt3 {

namespace {
    constexpr int outside = -1;

    // A colour over the background, rounded to the nearest whole level: an opaque pixel
    // keeps its own, a clear one shows the background's.
    int composited(int colour, int alpha, int background)
    {
        return (colour * alpha + background * (255 - alpha) + 127) / 255;
    }

    // The picture column (or row) under the centre of each screen column (or row).
    std::vector<int> centres(double origin, double length, int outputs, int size)
    {
        std::vector<int> picked;
        picked.reserve(static_cast<std::size_t>(outputs));
        const double step = length / outputs;
        for (int o = 0; o < outputs; ++o) {
            const double centre = origin + o * step + step / 2;
            const auto index = static_cast<long long>(std::floor(centre));
            picked.push_back(index < 0 || index >= size ? outside : static_cast<int>(index));
        }
        return picked;
    }
}

std::vector<float> renderSharpScreen(
    const SharpPicture& picture, const CropWindow& window, const RGB8& background, int width, int height)
{
    const std::vector<int> columns = centres(window.x, window.width, width, picture.width);
    const std::vector<int> rows = centres(window.y, window.height, height, picture.height);
    std::vector<float> screen;
    screen.reserve(3 * static_cast<std::size_t>(width) * height);
    for (const int y : rows)
        for (const int x : columns) {
            if (x == outside || y == outside) {
                screen.insert(screen.end(), background.begin(), background.end());
                continue;
            }
            const auto pixel = pixelAt(picture, x, y);
            for (int c = 0; c < 3; ++c)
                screen.push_back(static_cast<float>(composited(pixel[c], pixel[3], background[c])));
        }
    return screen;
}

} // namespace zt3
