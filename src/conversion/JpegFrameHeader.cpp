#include "JpegFrameHeader.h"

#include "core/AppError.h"
#include "core/FileIO.h"

#include <cstdint>
#include <string>

namespace zt3 {

namespace {
    // Markers without a length field: TEM and the restart markers.
    bool standsAlone(unsigned char marker)
    {
        return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    }

    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    bool isFrameHeader(unsigned char marker)
    {
        return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    }

    void requireSupportedKind(unsigned char marker, unsigned char precision)
    {
        const unsigned kind = marker - 0xC0u;
        if (kind == 3 || kind == 7 || kind == 11 || kind == 15)
            throw AppError(ErrorKind::losslessJpeg);
        if (kind >= 9)
            throw AppError(ErrorKind::arithmeticJpeg);
        if (precision != 8)
            throw AppError(ErrorKind::deepJpeg);
    }

    // Segments before the frame header are tables and metadata; a file with more than
    // this many of them is not a picture anyone made.
    constexpr int segmentLimit = 4096;
}

bool isJpegSignature(std::span<const unsigned char> head)
{
    return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

void requireSupportedJpegFrame(int fd)
{
    std::uint64_t offset = 2;
    for (int segment = 0; segment < segmentLimit; ++segment) {
        const std::string head = readFileAt(fd, offset, 5, "");
        if (head.size() < 2 || static_cast<unsigned char>(head[0]) != 0xFF)
            throw AppError(ErrorKind::damagedJpeg);
        const auto marker = static_cast<unsigned char>(head[1]);
        if (marker == 0xFF) { // fill byte before a marker
            ++offset;
            continue;
        }
        if (standsAlone(marker)) {
            offset += 2;
            continue;
        }
        if (head.size() < 5 || marker == 0xD9 || marker == 0xDA || marker == 0xD8)
            throw AppError(ErrorKind::damagedJpeg);
        if (isFrameHeader(marker)) {
            requireSupportedKind(marker, static_cast<unsigned char>(head[4]));
            return;
        }
        const unsigned length = (unsigned { static_cast<unsigned char>(head[2]) } << 8) | static_cast<unsigned char>(head[3]);
        if (length < 2)
            throw AppError(ErrorKind::damagedJpeg);
        offset += 2 + length;
    }
    throw AppError(ErrorKind::damagedJpeg);
}

} // namespace zt3
