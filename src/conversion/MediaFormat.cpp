#include "MediaFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace zt3 {

namespace {
    bool startsWith(std::span<const unsigned char> bytes, std::string_view prefix)
    {
        return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
    }

    // Brands of still images and image sequences coded as HEVC, and the generic
    // image-file brands that libheif reads.
    constexpr std::array<std::string_view, 10> heifBrands { "heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
        "hevs", "mif1", "msf1" };

    bool isHeifBrand(std::span<const unsigned char> brand)
    {
        return std::any_of(heifBrands.begin(), heifBrands.end(), [&](std::string_view known) {
            return std::memcmp(brand.data(), known.data(), 4) == 0;
        });
    }

    bool isHeif(std::span<const unsigned char> head)
    {
        // A file opens with its ftyp box: 32-bit size, "ftyp", the major brand, a 32-bit
        // minor version, then compatible brands up to the end of the box.
        if (head.size() < 16 || std::memcmp(head.data() + 4, "ftyp", 4) != 0)
            return false;
        const std::size_t boxSize = (std::size_t { head[0] } << 24) | (std::size_t { head[1] } << 16)
            | (std::size_t { head[2] } << 8) | std::size_t { head[3] };
        if (boxSize < 16)
            return false;
        if (isHeifBrand(head.subspan(8, 4)))
            return true;
        const std::size_t end = std::min(boxSize, head.size());
        for (std::size_t offset = 16; offset + 4 <= end; offset += 4)
            if (isHeifBrand(head.subspan(offset, 4)))
                return true;
        return false;
    }
}

namespace {
    bool isAnimatedWebp(std::span<const unsigned char> head)
    {
        // "RIFF", 32-bit size, "WEBP", then the first chunk: "VP8X", its 32-bit size and a
        // flags byte whose bit 1 marks an animation.
        constexpr unsigned char animationFlag = 0x02;
        return head.size() >= 21 && startsWith(head, "RIFF") && std::memcmp(head.data() + 8, "WEBPVP8X", 8) == 0
            && (head[20] & animationFlag) != 0;
    }
}

MediaFormat sniffMediaFormat(std::span<const unsigned char> head)
{
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return MediaFormat::gif;
    if (isHeif(head))
        return MediaFormat::heif;
    if (isAnimatedWebp(head))
        return MediaFormat::webpAnimation;
    return MediaFormat::other;
}

} // namespace zt3
