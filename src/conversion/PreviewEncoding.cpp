/*
 * Quantises a raw RGB565 animation into per-frame palettes, maps every pixel to its palette index
 * and hands the indexed frames to the GIF encoder, then checks a written preview by reading its
 * structure back. Callers take palettes from framePalettes and pass them to encodePreviewGIF,
 * whose frame count follows the palettes given; requireCompletePreview runs on the file once it is
 * written.
 */
#include "PreviewEncoding.h"

#include "GifEncoding.h"
#include "GifReader.h"
#include "core/AppError.h"

#include <fcntl.h>
#include <unistd.h>

namespace zt3 {

namespace {
    // GIF delays count hundredths of a second, so 10 gives 0.1 s per frame.
    constexpr int previewDelayHundredths = 10; // 10 frames a second

    bool isCompletePreview(const std::filesystem::path& path, const ScreenProfile& profile)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // The descriptor is closed before the result is judged; an unreadable GIF gives no
        // structure and so false, and the frame count is taken from the number of delays read.
        const auto structure = readGifStructure(fd);
        ::close(fd);
        return structure && structure->screenWidth == profile.width && structure->screenHeight == profile.height
            && structure->delays.size() == static_cast<std::size_t>(profile.frameCount);
    }

    std::size_t framePixels(const ScreenProfile& profile)
    {
        return static_cast<std::size_t>(profile.width) * static_cast<std::size_t>(profile.height);
    }
}

std::vector<FramePalette> framePalettes(const std::string& rgb565, const ScreenProfile& profile)
{
    // Two bytes a pixel: a 240 x 240 screen gives 115200 bytes a frame.
    const std::size_t frameBytes = framePixels(profile) * 2;
    std::vector<FramePalette> palettes;
    for (std::size_t frame = 0; frame < static_cast<std::size_t>(profile.frameCount); ++frame) {
        const std::string_view pixels = std::string_view(rgb565).substr(frame * frameBytes, frameBytes);
        // A frame byte-for-byte equal to the one before copies its palette instead of quantising
        // again.
        if (frame > 0 && pixels == std::string_view(rgb565).substr((frame - 1) * frameBytes, frameBytes))
            palettes.push_back(palettes.back());
        else
            palettes.push_back(framePalette(reinterpret_cast<const unsigned char*>(pixels.data()), framePixels(profile)));
    }
    return palettes;
}

std::string encodePreviewGIF(const std::string& rgb565, const std::vector<FramePalette>& palettes,
    const ScreenProfile& profile)
{
    const std::size_t pixelCount = framePixels(profile);
    std::vector<IndexedImage> images;
    for (std::size_t frame = 0; frame < palettes.size(); ++frame) {
        const auto* pixels = reinterpret_cast<const unsigned char*>(rgb565.data()) + frame * pixelCount * 2;
        IndexedImage image { &palettes[frame].colours, std::vector<std::uint8_t>(pixelCount) };
        for (std::size_t pixel = 0; pixel < pixelCount; ++pixel)
            image.indices[pixel] = palettes[frame].indexOf[static_cast<std::size_t>(pixels[2 * pixel]) << 8 | pixels[2 * pixel + 1]];
        images.push_back(std::move(image));
    }
    return encodeGif(images, profile.width, profile.height, previewDelayHundredths);
}

void requireCompletePreview(const std::filesystem::path& written, const std::filesystem::path& shown,
    const ScreenProfile& profile, PreviewRole role)
{
    // The error names `shown`, not the path actually read.
    if (!isCompletePreview(written, profile))
        throw AppError(role == PreviewRole::shown ? ErrorKind::previewIncomplete : ErrorKind::orientedPreviewIncomplete,
            { .texts = { shown.string() } });
}

} // namespace zt3
