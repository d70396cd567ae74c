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
    if (!isPngSignature({ reinterpret_cast<const unsigned char*>(head.data()), head.size() }) || head.size() < 29
        || head.compare(12, 4, "IHDR") != 0 || pngNumberAt(head, 8) < 13)
        return std::nullopt;
    PngPixelFormat format;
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
        if (type == "tRNS" && !format.transparency)
            format.transparency = readAt(offset + 8, std::min<std::size_t>(length, largestTransparency));
        offset += 12 + std::uint64_t { length };
    }
    return format;
}

} // namespace zt3
