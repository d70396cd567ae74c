#include "SharpRendering.h"

#include <cmath>

namespace zt3 {

namespace {
    constexpr int outside = -1;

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
            const float alpha = static_cast<float>(pixel[3]) / 255.0f;
            for (int c = 0; c < 3; ++c)
                screen.push_back(pixel[3] == 255 ? static_cast<float>(pixel[c])
                                                 : background[c] + (pixel[c] - background[c]) * alpha);
        }
    return screen;
}

} // namespace zt3
