#pragma once

#include "RGBAPicture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zt3 {

class MappedFile;

// One decoded picture at its full size, upright, in the layout its decoder gave it, so
// that a pixel can be read exactly without converting or copying the whole picture.
//   rgba:  four bytes a pixel (red, green, blue, alpha not premultiplied), rows from the top;
//   ycbcr: full-range (JPEG) planes Y, Cb, Cr, the chroma planes with half the columns
//          (chromaShiftX 1) and half the rows (chromaShiftY 1) where the picture was
//          stored so; opaque.
struct SharpPicture {
    enum class Layout { rgba, ycbcr };
    Layout layout = Layout::rgba;
    int width = 0;
    int height = 0;
    int chromaShiftX = 0;
    int chromaShiftY = 0;
    std::array<const std::uint8_t*, 3> planes {};
};

// A view of `picture`'s pixels, which must outlive it.
SharpPicture sharpView(const RGBAPicture& picture);

// The colour and alpha of the pixel at column x, row y (both inside the picture). A
// chroma plane with fewer samples is interpolated the way JPEG decoders show it
// (samples centred between the pixels they cover, each pixel weighing its nearest
// ones 3:1), then turned into RGB by the JFIF rule.
std::array<std::uint8_t, 4> pixelAt(const SharpPicture& picture, int x, int y);

// The pictures of one decoded source, their pixels in a file mapped into memory.
struct SharpPictures {
    std::shared_ptr<const MappedFile> mapping;
    std::vector<SharpPicture> pictures;
};

// Reads `count` pictures from the stream ffmpeg wrote into the file `fd`: PAM pictures of
// RGBA, or a YUV4MPEG2 stream of 4:2:0, 4:2:2 or 4:4:4 JPEG-range frames. Nothing when the
// file holds anything else, a different count, a picture of more than `maxPixels`
// pixels or more than `totalPixels` in all, or bytes that end early. `amend`, when given,
// may change each RGBA picture's pixels (its index, pixels, width, height) first; the file
// is left as it is.
using SharpAmendment = std::function<void(std::size_t, std::span<std::uint8_t>, int, int)>;
std::optional<SharpPictures> readSharpPictures(int fd, std::size_t count, std::int64_t maxPixels,
    std::int64_t totalPixels, const SharpAmendment& amend = {});

} // namespace zt3
