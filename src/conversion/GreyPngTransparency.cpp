/*
 * Turns a grey PNG of 1, 2 or 4 bits whose transparent grey is a real sample into its palette
 * twin. The file is walked chunk by chunk from just after its signature, and each chunk is copied,
 * rewritten or dropped.
 */
#include "GreyPngTransparency.h"

#include "PngBytes.h"
#include "PngPixelFormat.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <optional>
#include <string_view>

namespace zt3 {

namespace {
    constexpr std::size_t signatureBytes = 8;

    // The transparent grey of a grey PNG of fewer than 8 bits, when it is one of its samples.
    std::optional<unsigned> ignoredTransparentGrey(const PngPixelFormat& format)
    {
        // Only colour type 0 below 8 bits qualifies; the tRNS grey is read as a two-byte
        // big-endian value.
        if (format.colourType != 0 || format.bitDepth >= 8 || !format.transparency || format.transparency->size() < 2)
            return std::nullopt;
        const unsigned grey = static_cast<unsigned char>((*format.transparency)[0]) << 8
            | static_cast<unsigned char>((*format.transparency)[1]);
        // A grey outside the depth's range, such as 4 at 2 bits, matches no sample, so nothing is
        // converted.
        if (grey >= 1u << format.bitDepth)
            return std::nullopt;
        return grey;
    }

    // Every grey of the depth, widened to 8 bits, then the alphas up to the transparent one.
    std::string paletteChunks(int bitDepth, unsigned transparentGrey)
    {
        const unsigned count = 1u << bitDepth;
        std::string palette;
        for (unsigned grey = 0; grey < count; ++grey)
            palette.append(3, static_cast<char>(grey * 255 / (count - 1)));
        // Indices equal the grey samples, so a transparent grey of 2 gives alphas FF FF 00;
        // indices past the list stay opaque.
        std::string alphas(transparentGrey + 1, '\xFF');
        alphas.back() = '\0';
        return pngChunkBytes("PLTE", palette) + pngChunkBytes("tRNS", alphas);
    }

    std::string withPaletteColourType(std::string header)
    {
        // Byte 9 of the IHDR data, after width, height and bit depth, is the colour type; 3 means
        // palette.
        header[9] = 3;
        return pngChunkBytes("IHDR", header);
    }
}

bool hasIgnoredGreyTransparency(int fd)
{
    const auto format = readPngPixelFormat(fd);
    return format && ignoredTransparentGrey(*format);
}

void writeGreyAsPalettePng(int fd, IntermediateFile& file)
{
    const auto format = readPngPixelFormat(fd);
    const auto transparentGrey = format ? ignoredTransparentGrey(*format) : std::nullopt;
    if (!transparentGrey)
        return;
    file.append(readFileAt(fd, 0, signatureBytes, descriptorPath(fd)));
    bool paletteWritten = false;
    for (std::uint64_t offset = signatureBytes;;) {
        const std::string header = readFileAt(fd, offset, 8, descriptorPath(fd));
        // A file that ends before IEND stops the copy here.
        if (header.size() < 8)
            return;
        const std::uint32_t length = pngNumberAt(header, 0);
        const std::string_view type(header.data() + 4, 4);
        // Each chunk is its data plus 4 bytes of length, 4 of type and 4 of CRC.
        const std::uint64_t chunkBytes = 12 + std::uint64_t { length };
        // PLTE and tRNS must come before the image data, so they go in before the first IDAT,
        // fcTL, fdAT or IEND.
        if (!paletteWritten && (type == "IDAT" || type == "fcTL" || type == "fdAT" || type == "IEND")) {
            file.append(paletteChunks(format->bitDepth, *transparentGrey));
            paletteWritten = true;
        }
        if (type == "IHDR" && length == 13)
            file.append(withPaletteColourType(readFileAt(fd, offset + 8, 13, descriptorPath(fd))));
        else if (type != "tRNS" && type != "sBIT" && type != "bKGD")
            readInPieces(fd, offset, chunkBytes, [&](std::string_view piece) { file.append(piece); });
        if (type == "IEND")
            return;
        offset += chunkBytes;
    }
}

} // namespace zt3
