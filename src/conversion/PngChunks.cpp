/*
 * Checks a PNG's structure before any decoder reads it. The first chunk must be a 13-byte IHDR
 * whose sides are nonzero and within the format's bound and whose depth, colour type and methods
 * are allowed. Then the chunk headers are walked, starting again at IHDR, and each chunk's extent
 * is held against the file size from fstat. The walk stops at the first image data or end chunk,
 * or once 16 MiB of metadata has been passed. Any failure throws damagedPicture.
 */
#include "PngChunks.h"

#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/PlatformError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zt3 {

namespace {
    constexpr unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    constexpr std::uint32_t largestChunk = 0x7FFFFFFF; // the format's own bound
    // What is checked before the image data. Real files keep a few kilobytes of
    // metadata there; past this the rest is left to the decoder, which reads in a
    // child process of its own.
    constexpr std::uint64_t checkedMetadataBytes = 16 * 1024 * 1024;

    std::uint32_t bigEndian32(const unsigned char* bytes)
    {
        return (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16)
            | (std::uint32_t { bytes[2] } << 8) | std::uint32_t { bytes[3] };
    }

    [[noreturn]] void damaged()
    {
        throw AppError(ErrorKind::damagedPicture);
    }

    const unsigned char* bytesOf(const std::string& data)
    {
        return reinterpret_cast<const unsigned char*>(data.data());
    }

    // The allowed bit depths of each colour type.
    bool isValidPixelFormat(unsigned depth, unsigned colourType)
    {
        switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        // Colour types 1, 5 and 7 and above do not exist in PNG.
        default:
            return false;
        }
    }

    DeclaredSize requireValidHeader(const std::string& data)
    {
        if (data.size() < 13)
            damaged();
        const auto* bytes = bytesOf(data);
        const std::uint32_t width = bigEndian32(bytes), height = bigEndian32(bytes + 4);
        // Bytes 10 and 11 are the compression and filter methods, for which PNG defines only 0;
        // byte 12 is the interlace method, 0 or 1.
        if (width == 0 || height == 0 || width > largestChunk || height > largestChunk
            || !isValidPixelFormat(bytes[8], bytes[9]) || bytes[10] != 0 || bytes[11] != 0 || bytes[12] > 1)
            damaged();
        return { width, height };
    }

    std::uint64_t sizeOf(int fd)
    {
        struct stat status {};
        // A failed fstat is a platform error without a path.
        if (::fstat(fd, &status) != 0)
            throwPlatformError(errno, "");
        return static_cast<std::uint64_t>(status.st_size);
    }
}

bool isPngSignature(std::span<const unsigned char> head)
{
    // The size is checked first, so memcmp never reads past a short head.
    return head.size() >= sizeof signature && std::memcmp(head.data(), signature, sizeof signature) == 0;
}

DeclaredSize requireIntactPngChunks(int fd)
{
    const std::uint64_t fileSize = sizeOf(fd);
    std::uint64_t offset = sizeof signature;
    const std::string first = readFileAt(fd, offset, 8, "");
    // The offset still points at IHDR, so the walk below begins with that chunk and checks its
    // extent as well.
    if (first.size() < 8 || bigEndian32(bytesOf(first)) != 13 || first.substr(4, 4) != "IHDR")
        damaged();
    const DeclaredSize size = requireValidHeader(readFileAt(fd, offset + 8, 13, ""));
    // The bound is on where a chunk starts, so chunks are read only while they begin within the
    // first 16 MiB after the signature; what lies beyond is not checked.
    while (offset < sizeof signature + checkedMetadataBytes) {
        const std::string head = readFileAt(fd, offset, 8, "");
        if (head.size() < 8)
            damaged();
        const std::uint32_t length = bigEndian32(bytesOf(head));
        // A chunk takes 8 bytes of length and type, its data and a 4-byte CRC. In a 57-byte file,
        // a chunk at 33 that declares 2000000000 bytes ends far past 57 and is refused.
        if (length > largestChunk || offset + 12 + length > fileSize)
            damaged();
        const std::string type = head.substr(4, 4);
        // Reaching the end chunk with no image data ends the walk too, without a refusal here.
        if (type == "IDAT" || type == "IEND")
            break;
        // The length is widened first, so 12 plus a large length cannot wrap in 32 bits.
        offset += 12 + std::uint64_t { length };
    }
    return size;
}

} // namespace zt3
