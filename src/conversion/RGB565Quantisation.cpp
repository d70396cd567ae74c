#include "RGB565Quantisation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zt3 {

namespace {
    // Bayer's 8x8 threshold matrix: every 8x8 tile holds each of the 64 steps once.
    constexpr std::array<std::array<int, 8>, 8> bayer { {
        { 0, 32, 8, 40, 2, 34, 10, 42 },
        { 48, 16, 56, 24, 50, 18, 58, 26 },
        { 12, 44, 4, 36, 14, 46, 6, 38 },
        { 60, 28, 52, 20, 62, 30, 54, 22 },
        { 3, 35, 11, 43, 1, 33, 9, 41 },
        { 51, 19, 59, 27, 49, 17, 57, 25 },
        { 15, 47, 7, 39, 13, 45, 5, 37 },
        { 63, 31, 55, 23, 61, 29, 53, 21 },
    } };

    // The level (0 to maxLevel) of one channel value.
    unsigned level(float value, unsigned maxLevel, Quantisation quantisation, int x, int y)
    {
        const float clamped = std::clamp(value, 0.0f, 255.0f);
        switch (quantisation) {
        case Quantisation::truncate:
            return static_cast<unsigned>(std::lround(clamped)) >> (maxLevel == 63 ? 2 : 3);
        case Quantisation::nearest:
            return static_cast<unsigned>(std::lround(clamped * static_cast<float>(maxLevel) / 255.0f));
        case Quantisation::dither: {
            // A value exactly on a level stays on it; between two levels, the share of
            // pixels that take the upper one is the distance from the lower one.
            const float threshold = (static_cast<float>(bayer[y & 7][x & 7]) + 0.5f) / 64.0f;
            const float scaled = clamped * static_cast<float>(maxLevel) / 255.0f;
            return std::min(static_cast<unsigned>(std::floor(scaled + threshold)), maxLevel);
        }
        }
        return 0;
    }
}

void quantiseToRGB565(const float* rgb, int width, int height, Quantisation quantisation, unsigned char* out)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3, out += 2) {
            const unsigned value = level(rgb[0], 31, quantisation, x, y) << 11
                | level(rgb[1], 63, quantisation, x, y) << 5 | level(rgb[2], 31, quantisation, x, y);
            out[0] = static_cast<unsigned char>(value >> 8);
            out[1] = static_cast<unsigned char>(value);
        }
}

} // namespace zt3
