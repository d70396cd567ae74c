/*
 * Small helpers for PNG bytes: four-byte big-endian numbers read and written, whole chunks built
 * with zlib's CRC-32, and a file streamed from an offset in bounded pieces.
 */
#include "PngBytes.h"

#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <zlib.h>

#include <algorithm>

namespace zt3 {

std::uint32_t pngNumberAt(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return std::uint32_t { static_cast<unsigned char>(bytes[at + i]) }; };
    // Most significant byte first: the bytes 00 00 01 02 give 258.
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::string pngNumberBytes(std::uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value) };
}

std::string pngChunkBytes(std::string_view type, std::string_view data)
{
    std::string typed(type);
    typed += data;
    // The CRC covers the type and the data but not the length, which is put in front afterwards.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return pngNumberBytes(static_cast<std::uint32_t>(data.size())) + typed + pngNumberBytes(static_cast<std::uint32_t>(crc));
}

void readInPieces(int fd, std::uint64_t offset, std::uint64_t count, const std::function<void(std::string_view)>& use)
{
    constexpr std::uint64_t pieceBytes = 64 * 1024;
    for (std::uint64_t at = 0; at < count;) {
        const std::string piece = readFileAt(
            fd, offset + at, static_cast<std::size_t>(std::min(count - at, pieceBytes)), descriptorPath(fd));
        // An empty read means the file ended before `count` bytes; the rest is skipped without an
        // error.
        if (piece.empty())
            return;
        use(piece);
        at += piece.size();
    }
}

} // namespace zt3
