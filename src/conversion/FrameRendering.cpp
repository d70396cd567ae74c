#include "FrameRendering.h"

#include "RGB565Conversion.h"
#include "RGB565Quantisation.h"
#include "Resampling.h"

#include <cstring>
#include <stdexcept>

namespace zt3 {

namespace {
    Quantisation quantisationOf(const Framing& framing)
    {
        if (framing.dither)
            return Quantisation::dither;
        return framing.scale == ScaleFilter::smooth ? Quantisation::nearest : Quantisation::truncate;
    }

    // One screen of ffmpeg's plain framing, in RGB565.
    void plainScreen(const DecodedSource& decoded, std::size_t picture, const Framing& framing,
        const ScreenProfile& profile, unsigned char* out)
    {
        const std::size_t pixels = static_cast<std::size_t>(profile.width) * profile.height;
        const auto* rgb24 = reinterpret_cast<const unsigned char*>(decoded.plainScreens.data()) + picture * pixels * 3;
        if (!framing.dither) {
            convertRGB24ToRGB565(rgb24, out, pixels);
            return;
        }
        const std::vector<float> values(rgb24, rgb24 + pixels * 3);
        quantiseToRGB565(values.data(), profile.width, profile.height, Quantisation::dither, out);
    }

    void renderedScreen(const RGBAPicture& picture, const Framing& framing, const ScreenProfile& profile,
        unsigned char* out)
    {
        const CropWindow window = cropWindow(picture.width, picture.height, framing, profile);
        const std::vector<float> screen
            = renderScreen(picture, window, framing.scale, framing.background, profile.width, profile.height);
        quantiseToRGB565(screen.data(), profile.width, profile.height, quantisationOf(framing), out);
    }
}

std::string frameAnimation(const DecodedSource& decoded, const Framing& framing, const ScreenProfile& profile)
{
    const auto frameBytes = static_cast<std::size_t>(profile.bytesPerFrame());
    const std::size_t screenBytes = static_cast<std::size_t>(profile.width) * profile.height * 3;
    const std::size_t images = decoded.plainScreens.size() / screenBytes;
    const bool plain = decoded.plainScreensOpaque && keepsDefaultGeometry(framing);
    if (!plain && decoded.pictures.size() != images)
        throw std::logic_error("framing a source decoded without its working pictures");
    std::string screens(images * frameBytes, '\0');
    for (std::size_t picture = 0; picture < images; ++picture) {
        auto* out = reinterpret_cast<unsigned char*>(screens.data()) + picture * frameBytes;
        if (plain)
            plainScreen(decoded, picture, framing, profile, out);
        else
            renderedScreen(decoded.pictures[picture], framing, profile, out);
    }
    std::string raw(static_cast<std::size_t>(profile.byteCount()), '\0');
    for (std::size_t frame = 0; frame < decoded.pictureOfFrame.size(); ++frame)
        std::memcpy(raw.data() + frame * frameBytes, screens.data() + decoded.pictureOfFrame[frame] * frameBytes,
            frameBytes);
    return raw;
}

} // namespace zt3
