#include "PngDataEnd.h"

#include "PngBytes.h"
#include "PngPixelFormat.h"

#include "core/FileIO.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>

namespace zt3 {

namespace {
    constexpr std::size_t pieceBytes = 64 * 1024;

    struct Header {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        unsigned bitsPerPixel = 0;
        bool interlaced = false;
    };

    // The header chunk, which inspection found whole (requireIntactPngChunks).
    std::optional<Header> readHeader(int fd)
    {
        const std::string chunk = readFileAt(fd, 8, 8 + 13, "");
        if (chunk.size() < 21 || chunk.compare(4, 4, "IHDR") != 0)
            return std::nullopt;
        constexpr std::array<unsigned, 7> channels { 1, 0, 3, 1, 2, 0, 4 }; // by colour type
        const auto colourType = static_cast<unsigned char>(chunk[17]);
        if (colourType >= channels.size() || channels[colourType] == 0)
            return std::nullopt;
        return Header { pngNumberAt(chunk, 8), pngNumberAt(chunk, 12),
            channels[colourType] * static_cast<unsigned char>(chunk[16]), chunk[20] != 0 };
    }

    // A row's bytes after inflating: its filter type, then its pixels.
    std::uint64_t rowBytes(std::uint64_t width, unsigned bitsPerPixel)
    {
        return 1 + (width * bitsPerPixel + 7) / 8;
    }

    // All the inflated bytes of the picture: its rows, or for an interlaced one the rows
    // of its seven passes.
    std::uint64_t expectedBytes(const Header& header)
    {
        std::uint64_t total = 0;
        for (const FramePass& pass : framePasses(static_cast<std::uint32_t>(header.width),
                 static_cast<std::uint32_t>(header.height), header.interlaced))
            total += pass.rows * rowBytes(pass.width, header.bitsPerPixel);
        return total;
    }

    // Inflates the data of every image data chunk, in file order, and counts what comes
    // out, up to the end of the stream, of the file or of the chunks.
    class Inflation {
    public:
        Inflation() { ok_ = inflateInit(&stream_) == Z_OK; }
        ~Inflation() { inflateEnd(&stream_); }
        Inflation(const Inflation&) = delete;
        Inflation& operator=(const Inflation&) = delete;

        // False once the stream has ended or cannot go on.
        bool feed(const std::string& data)
        {
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            stream_.avail_in = static_cast<uInt>(data.size());
            do {
                stream_.next_out = out_.data();
                stream_.avail_out = static_cast<uInt>(out_.size());
                const int result = inflate(&stream_, Z_NO_FLUSH);
                produced_ += out_.size() - stream_.avail_out;
                if (result == Z_BUF_ERROR && stream_.avail_in == 0)
                    return true; // all taken in, nothing held back
                ok_ = result == Z_OK;
                // A full buffer may leave output held back.
            } while (ok_ && (stream_.avail_in > 0 || stream_.avail_out == 0));
            return ok_;
        }
        std::uint64_t produced() const { return produced_; }

    private:
        z_stream stream_ {};
        std::array<Bytef, pieceBytes> out_ {};
        std::uint64_t produced_ = 0;
        bool ok_ = false;
    };

    // The bytes that the image data chunks inflate to, until the stream ends, the data
    // ends, `enough` is reached or `stop` is set.
    std::uint64_t inflatedBytes(int fd, std::uint64_t enough, const std::atomic<bool>& stop)
    {
        Inflation inflation;
        for (std::uint64_t offset = 8; !stop && inflation.produced() < enough;) {
            const std::string head = readFileAt(fd, offset, 8, "");
            if (head.size() < 8 || head.compare(4, 4, "IEND") == 0)
                break;
            const std::uint32_t length = pngNumberAt(head, 0);
            if (head.compare(4, 4, "IDAT") == 0) {
                for (std::uint64_t at = offset + 8, end = at + length; at < end && !stop && inflation.produced() < enough;) {
                    const std::string piece = readFileAt(fd, at, static_cast<std::size_t>(std::min<std::uint64_t>(end - at, pieceBytes)), "");
                    if (piece.empty() || !inflation.feed(piece))
                        return inflation.produced();
                    at += piece.size();
                }
            }
            offset += 12 + std::uint64_t { length };
        }
        return inflation.produced();
    }
}

std::optional<SourceDamage> missingPngData(int fd, const std::atomic<bool>& stop)
{
    const auto header = readHeader(fd);
    if (!header)
        return std::nullopt;
    const std::uint64_t expected = expectedBytes(*header);
    const std::uint64_t produced = inflatedBytes(fd, expected, stop);
    if (produced >= expected || stop)
        return std::nullopt;
    if (header->interlaced)
        return SourceDamage { .kind = SourceDamage::Kind::dataEndsEarly };
    const std::uint64_t rows = produced / rowBytes(header->width, header->bitsPerPixel);
    return SourceDamage { .kind = SourceDamage::Kind::rowsMissing,
        .rowsPercent = static_cast<int>(rows * 100 / header->height) };
}

} // namespace zt3
