#include "JpegFrameHeader.h"

#include "core/AppError.h"
#include "core/FileIO.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zt3 {

namespace {
    // Restart markers and the start of an image carry no length field.
    bool standsAlone(unsigned char marker)
    {
        return marker >= 0xD0 && marker <= 0xD8;
    }

    // A JPEG-LS frame (SOF55), which the decoder reads at every precision it allows.
    constexpr unsigned char lsFrameHeader = 0xF7;

    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC), and JPEG-LS's.
    bool isFrameHeader(unsigned char marker)
    {
        return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            || marker == lsFrameHeader;
    }

    // What decoders take for a marker after 0xFF; every other byte there is passed over.
    bool isMarker(unsigned char byte)
    {
        return byte >= 0xC0 && byte <= 0xFE;
    }

    constexpr unsigned char endOfImage = 0xD9;

    void requireSupportedKind(unsigned char marker, unsigned char precision)
    {
        if (marker == lsFrameHeader)
            return;
        const unsigned kind = marker - 0xC0u;
        if (kind == 3 || kind == 7 || kind == 11 || kind == 15)
            throw AppError(ErrorKind::losslessJpeg);
        if (kind >= 9)
            throw AppError(ErrorKind::arithmeticJpeg);
        if (precision != 8)
            throw AppError(ErrorKind::deepJpeg);
    }

    [[noreturn]] void damaged()
    {
        throw AppError(ErrorKind::damagedJpeg);
    }

    // A file read forward in pieces, so that passing over bytes one by one costs no read each.
    class PieceReader {
    public:
        explicit PieceReader(int fd)
            : fd_(fd)
        {
        }

        // The byte at `offset`; nothing past the end of the file.
        std::optional<unsigned char> at(std::uint64_t offset)
        {
            if (offset < start_ || offset - start_ >= piece_.size()) {
                start_ = offset;
                piece_ = readFileAt(fd_, offset, pieceBytes, "");
                if (piece_.empty())
                    return std::nullopt;
            }
            return static_cast<unsigned char>(piece_[offset - start_]);
        }

        // The big-endian 16-bit number at `offset`, which must be in the file.
        unsigned number16(std::uint64_t offset)
        {
            const auto high = at(offset);
            const auto low = at(offset + 1);
            if (!high || !low)
                damaged();
            return (unsigned { *high } << 8) | *low;
        }

    private:
        static constexpr std::size_t pieceBytes = 64 * 1024;
        int fd_;
        std::uint64_t start_ = 0;
        std::string piece_;
    };

    // The next marker from `offset` on, `offset` then just past it; nothing at the end of the file.
    std::optional<unsigned char> nextMarker(PieceReader& file, std::uint64_t& offset)
    {
        for (;; ++offset) {
            const auto byte = file.at(offset);
            if (!byte)
                return std::nullopt;
            if (*byte != 0xFF)
                continue;
            const auto next = file.at(offset + 1);
            if (!next)
                return std::nullopt;
            if (isMarker(*next)) {
                offset += 2;
                return next;
            }
        }
    }
}

bool isJpegSignature(std::span<const unsigned char> head)
{
    return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

namespace {
    // Walks the markers from the start to the first that `wanted` picks and gives it,
    // `offset` then just past it; nothing when the file, or its picture, ends first. A
    // segment before it (tables, metadata, even a scan) is skipped by its length when it
    // fits in the file; otherwise what follows its marker is searched.
    template <typename Wanted>
    std::optional<unsigned char> markerWanted(PieceReader& file, std::uint64_t& offset, Wanted wanted)
    {
        for (;;) {
            const auto marker = nextMarker(file, offset);
            if (!marker || *marker == endOfImage)
                return std::nullopt;
            if (standsAlone(*marker))
                continue;
            if (wanted(*marker))
                return marker;
            const auto high = file.at(offset);
            const auto low = file.at(offset + 1);
            if (!high || !low)
                return std::nullopt;
            const unsigned length = (unsigned { *high } << 8) | *low;
            if (length >= 2 && file.at(offset + length - 1))
                offset += length;
        }
    }
}

JpegFrame requireSupportedJpegFrame(int fd)
{
    PieceReader file(fd);
    std::uint64_t offset = 2;
    const auto marker = markerWanted(file, offset, isFrameHeader);
    if (!marker)
        damaged();
    const auto precision = file.at(offset + 2);
    if (!precision)
        damaged();
    requireSupportedKind(*marker, *precision);
    return { { file.number16(offset + 5), file.number16(offset + 3) }, *marker == lsFrameHeader };
}

std::optional<std::uint64_t> firstScanData(int fd)
{
    constexpr unsigned char startOfScan = 0xDA;
    PieceReader file(fd);
    std::uint64_t offset = 2;
    if (!markerWanted(file, offset, [](unsigned char marker) { return marker == startOfScan; }))
        return std::nullopt;
    const auto high = file.at(offset);
    const auto low = file.at(offset + 1);
    if (!high || !low)
        return std::nullopt;
    return offset + ((unsigned { *high } << 8) | *low);
}

} // namespace zt3
