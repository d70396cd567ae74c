#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zt3 {

// The one screen layout the gadget supports. Every size in the program derives from it.
struct ScreenProfile {
    std::string_view identifier;
    int width;
    int height;
    int frameCount;

    constexpr int bytesPerFrame() const { return width * height * 2; }
    constexpr int byteCount() const { return frameCount * bytesPerFrame(); }

    // Byte offset of pixel (x, y) of frame f in a raw animation image: frames in time
    // order, rows top first, pixels left first, two bytes (RGB565, high byte first) each.
    constexpr std::size_t pixelOffset(int frame, int x, int y) const
    {
        return static_cast<std::size_t>(frame) * bytesPerFrame() + static_cast<std::size_t>(y) * width * 2
            + static_cast<std::size_t>(x) * 2;
    }

    static const ScreenProfile st7735_096;

    // Only the exact identifier text names a profile.
    static constexpr std::optional<ScreenProfile> fromIdentifier(std::string_view text);
};

inline constexpr ScreenProfile ScreenProfile::st7735_096 { "st7735-096", 160, 80, 36 };

constexpr std::optional<ScreenProfile> ScreenProfile::fromIdentifier(std::string_view text)
{
    if (text == st7735_096.identifier)
        return st7735_096;
    return std::nullopt;
}

static_assert(ScreenProfile::st7735_096.bytesPerFrame() == 25'600);
static_assert(ScreenProfile::st7735_096.byteCount() == 921'600);

} // namespace zt3
