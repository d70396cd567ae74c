// Feeds arbitrary bytes to the format recognition and the GIF block reader, which see
// every file a user picks before anything else does.
#include "conversion/GifReader.h"
#include "conversion/MediaFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    const zt3::MediaFormat format = zt3::sniffMediaFormat(bytes.first(std::min(size, zt3::mediaFormatSniffLength)));
    const auto structure = zt3::readGifStructure(bytes);
    // Only GIF content yields a structure, and every image counted has a size.
    if (structure && format != zt3::MediaFormat::gif)
        std::abort();
    if (format == zt3::MediaFormat::webpAnimation && (size < 21 || std::memcmp(data, "RIFF", 4) != 0))
        std::abort();
    if (structure && !structure->delays.empty() && (structure->firstImageWidth == 0 || structure->firstImageHeight == 0))
        std::abort();
    return 0;
}
