/*
 * Unpacks a raw RGB565 byte string into one RGB32 QImage per frame, reading two bytes per pixel,
 * high byte first, row by row.
 */
#include "ScreenImages.h"

#include <cstdint>

namespace zt3 {

namespace {
    QRgb widened(std::uint8_t high, std::uint8_t low)
    {
        const int value = high << 8 | low;
        const int red = value >> 11;
        const int green = (value >> 5) & 0x3f;
        const int blue = value & 0x1f;
        // Each channel's top bits are copied into its free low bits so that full scale reaches
        // 255: red 31 gives 248 | 7 = 255, and 0 stays 0.
        return qRgb(red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2);
    }
}

QList<QImage> screenImages(const std::string& rgb565, const ScreenProfile& profile)
{
    QList<QImage> frames;
    // Any length other than the profile's byteCount returns an empty list, so the loops never read
    // past the data.
    if (static_cast<std::int64_t>(rgb565.size()) != profile.byteCount())
        return frames;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rgb565.data());
    for (int frame = 0; frame < profile.frameCount; ++frame) {
        QImage image(profile.width, profile.height, QImage::Format_RGB32);
        for (int y = 0; y < profile.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < profile.width; ++x, bytes += 2)
                line[x] = widened(bytes[0], bytes[1]);
        }
        frames.append(image);
    }
    return frames;
}

} // namespace zt3
