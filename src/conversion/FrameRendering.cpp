/*
 * Renders each distinct decoded picture once to a screen-sized float image, using the scaling the
 * framing picks, and quantises it to RGB565 into a buffer of distinct screens. The screen of each
 * frame's picture is then copied into the output in frame order, so a picture that several frames
 * show is rendered only once.
 */
#include "FrameRendering.h"

#include "RGB565Quantisation.h"
#include "Resampling.h"
#include "SharpRendering.h"

#include <cstring>
#include <stdexcept>

namespace zt3 {

namespace {
    // Dithering wins whenever it is asked for; otherwise smooth scaling rounds to the nearest
    // value and nearest-neighbour scaling truncates.
    Quantisation quantisationOf(const Framing& framing)
    {
        if (framing.dither)
            return Quantisation::dither;
        return framing.scale == ScaleFilter::smooth ? Quantisation::nearest : Quantisation::truncate;
    }

    std::vector<float> renderedScreen(
        const DecodedSource& decoded, std::size_t picture, const Framing& framing, const ScreenProfile& profile)
    {
        // Each branch computes the crop window in the pixel size of the picture it reads,
        // full-size or working.
        if (framing.scale == ScaleFilter::nearest) {
            const SharpPicture& full = decoded.sharp.pictures[picture];
            return renderSharpScreen(full, cropWindow(full.width, full.height, framing, profile), framing.background,
                profile.width, profile.height);
        }
        const RGBAPicture& working = decoded.pictures[picture];
        return renderSmoothScreen(working, cropWindow(working.width, working.height, framing, profile),
            framing.background, profile.width, profile.height);
    }
}

std::string frameAnimation(const DecodedSource& decoded, const Framing& framing, const ScreenProfile& profile)
{
    const auto frameBytes = static_cast<std::size_t>(profile.bytesPerFrame());
    const bool smooth = framing.scale == ScaleFilter::smooth;
    // The count comes from the same list that renderedScreen reads for this scaling.
    const std::size_t images = smooth ? decoded.pictures.size() : decoded.sharp.pictures.size();
    if (images == 0)
        throw std::logic_error("framing a source decoded without the pictures that its scaling reads");
    std::string screens(images * frameBytes, '\0');
    for (std::size_t picture = 0; picture < images; ++picture) {
        auto* out = reinterpret_cast<unsigned char*>(screens.data()) + picture * frameBytes;
        const std::vector<float> screen = renderedScreen(decoded, picture, framing, profile);
        quantiseToRGB565(screen.data(), profile.width, profile.height, quantisationOf(framing), out);
    }
    std::string raw(static_cast<std::size_t>(profile.byteCount()), '\0');
    // Frames lie back to back, frameBytes apart, each a copy of the screen of the picture it
    // shows.
    for (std::size_t frame = 0; frame < decoded.pictureOfFrame.size(); ++frame)
        std::memcpy(raw.data() + frame * frameBytes, screens.data() + decoded.pictureOfFrame[frame] * frameBytes,
            frameBytes);
    return raw;
}

} // namespace zt3
