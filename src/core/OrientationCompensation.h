#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zt3 {

// How an image is turned or mirrored before burning, to make up for the way the
// gadget's screen is mounted. The number is the command line's orientation and the
// index of the item in the window's orientation pop-up; the texts module names each.
enum class OrientationCompensation : int {
    normal = 0,
    rotate180 = 1,
    mirrorHorizontal = 2,
    mirrorVertical = 3,
};

inline constexpr std::array<OrientationCompensation, 4> allOrientations {
    OrientationCompensation::normal,
    OrientationCompensation::rotate180,
    OrientationCompensation::mirrorHorizontal,
    OrientationCompensation::mirrorVertical,
};

constexpr int number(OrientationCompensation orientation)
{
    return static_cast<int>(orientation);
}

constexpr std::optional<OrientationCompensation> orientationFromNumber(std::int64_t value)
{
    if (value < 0 || value > 3)
        return std::nullopt;
    return static_cast<OrientationCompensation>(value);
}

} // namespace zt3
