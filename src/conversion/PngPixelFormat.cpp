/*
 * Reads how a PNG stores its pixels: the bit depth and colour type from its header, and the data
 * of the first transparency chunk found before the image data. All reads go to explicit offsets,
 * so the descriptor's position is not moved. Also lists the sizes of a frame's Adam7 interlace
 * passes, or one pass without interlacing.
 */
#include "PngPixelFormat.h"

#include "PngBytes.h"
#include "PngChunks.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <algorithm>
#include <string_view>

namespace zt3 {

namespace {
    constexpr std::size_t signatureBytes = 8;
    constexpr std::size_t largestTransparency = 256; // one alpha a palette entry
}

std::optional<PngPixelFormat> readPngPixelFormat(int fd)
{
    const auto readAt = [fd](std::uint64_t offset, std::size_t count) {
        return readFileAt(fd, offset, count, descriptorPath(fd));
    };
    const std::string head = readAt(0, signatureBytes + 8 + 13);
    // The head must hold the 8-byte signature, IHDR's length and type, and its 13 bytes: 29 in
    // all. A declared length below 13 is refused.
    if (!isPngSignature({ reinterpret_cast<const unsigned char*>(head.data()), head.size() }) || head.size() < 29
        || head.compare(12, 4, "IHDR") != 0 || pngNumberAt(head, 8) < 13)
        return std::nullopt;
    PngPixelFormat format;
    // Byte 24 comes after the signature (8), the chunk's length and type (8) and the width and
    // height (8).
    format.bitDepth = static_cast<unsigned char>(head[24]);
    format.colourType = static_cast<unsigned char>(head[25]);
    // Each chunk costs one small read, whatever it declares; the walk ends with the file.
    for (std::uint64_t offset = signatureBytes + 12 + pngNumberAt(head, 8);;) {
        const std::string header = readAt(offset, 8);
        if (header.size() < 8)
            break;
        const std::uint32_t length = pngNumberAt(header, 0);
        const std::string_view type(header.data() + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        // Only the first tRNS is kept, at most 256 bytes of it, and fewer when the file ends
        // sooner.
        if (type == "tRNS" && !format.transparency)
            format.transparency = readAt(offset + 8, std::min<std::size_t>(length, largestTransparency));
        // A length that runs past the file makes the next header read short, which ends the walk.
        offset += 12 + std::uint64_t { length };
    }
    return format;
}

std::vector<FramePass> framePasses(std::uint32_t width, std::uint32_t height, bool interlaced)
{
    struct Step {
        std::uint32_t x0, y0, dx, dy;
    };
    static constexpr Step adam7[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 },
        { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    // Without interlacing there is a single pass of the whole frame, even when a side is zero.
    if (!interlaced)
        return { { width, height } };
    std::vector<FramePass> passes;
    for (const Step& step : adam7) {
        // Rounded-up division: a 10-pixel-wide frame has (10 + 7) / 8 = 2 columns in the first
        // pass and (10 - 4 + 7) / 8 = 1 in the second.
        const std::size_t columns = width > step.x0 ? (width - step.x0 + step.dx - 1) / step.dx : 0;
        const std::size_t rows = height > step.y0 ? (height - step.y0 + step.dy - 1) / step.dy : 0;
        if (columns > 0 && rows > 0)
            passes.push_back({ columns, rows });
    }
    return passes;
}

} // namespace zt3
