/*
 * Turns a PNG of 16 bits a sample into its 8-bit twin, one chunk at a time. The header is rebuilt
 * from its data read up front. Each run of consecutive image-data or frame-data chunks goes
 * through one FrameRecoder, whose output comes back as fresh chunks. Frame controls and frame data
 * share one sequence counter, and most other chunks are copied byte for byte.
 */
#include "EightBitAnimatedPng.h"

#include "ConversionCancelled.h"
#include "PngBytes.h"
#include "PngPixelFormat.h"
#include "SixteenBitFrame.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <optional>
#include <string_view>

namespace zt3 {

namespace {
    // The PNG signature's length; the first chunk starts right after it.
    constexpr std::size_t signatureBytes = 8;

    // Writes chunks into the twin, numbering frame controls and frame data in turn.
    class ChunkWriter {
    public:
        explicit ChunkWriter(IntermediateFile& file)
            : m_file(file)
        {
        }

        void write(std::string_view type, std::string_view data) { m_file.append(pngChunkBytes(type, data)); }
        // A frame control or frame data chunk: `data` follows its sequence number.
        void writeSequenced(std::string_view type, std::string_view data)
        {
            // One counter serves frame controls and frame data alike, so the twin numbers them 0,
            // 1, 2… in the order they are written.
            write(type, pngNumberBytes(m_sequence++) + std::string(data));
        }
        void copy(std::string_view bytes) { m_file.append(bytes); }

    private:
        IntermediateFile& m_file;
        std::uint32_t m_sequence = 0;
    };

    // Byte 8 is the bit depth and byte 9 the colour type, which the layout may change when a
    // transparent colour becomes an alpha channel.
    std::string eightBitHeader(std::string header, const SampleLayout& layout)
    {
        header[8] = 8;
        header[9] = static_cast<char>(layout.outputColourType);
        return header;
    }
}

bool hasSixteenBitSamples(int fd)
{
    const auto format = readPngPixelFormat(fd);
    return format && format->bitDepth == 16;
}

void writeEightBitPng(int fd, IntermediateFile& file, const std::stop_token& stop)
{
    const auto readAt = [fd](std::uint64_t offset, std::size_t count) {
        return readFileAt(fd, offset, count, descriptorPath(fd));
    };
    const auto format = readPngPixelFormat(fd);
    const auto layout = format ? sampleLayout(*format) : std::nullopt;
    // The header's data follows the signature and the chunk's 4-byte length and 4-byte type. Its
    // width is at 0, its height at 4 and its interlace method at 12.
    const std::string header = readAt(signatureBytes + 8, 13);
    if (!layout || header.size() < 13)
        throw AppError(ErrorKind::cannotDecodePicture);
    const std::uint32_t canvasWidth = pngNumberAt(header, 0), canvasHeight = pngNumberAt(header, 4);
    const bool interlaced = header[12] != 0;

    ChunkWriter writer(file);
    writer.copy(readAt(0, signatureBytes));
    // The frame whose data chunks are being read, and their type.
    std::optional<FrameRecoder> frame;
    std::string frameType;
    std::uint32_t frameWidth = canvasWidth, frameHeight = canvasHeight;
    for (std::uint64_t offset = signatureBytes;;) {
        throwIfStopped(stop);
        const std::string chunkHeader = readAt(offset, 8);
        // A file that ends before another whole chunk header stops the walk; an open frame is then
        // finished after the loop.
        if (chunkHeader.size() < 8)
            break;
        const std::uint32_t length = pngNumberAt(chunkHeader, 0);
        const std::string type = chunkHeader.substr(4, 4);
        // Consecutive chunks of one type make up one frame, so any other chunk closes it first,
        // and whatever it still emits lands ahead of that chunk.
        if (frame && type != frameType) {
            frame->finish();
            frame.reset();
        }
        if (type == "IHDR") {
            // The chunk's own data is not read again: the header taken before the loop stands in
            // for it.
            writer.write(type, eightBitHeader(header, *layout));
        } else if (type == "fcTL" && length == 26) {
            const std::string control = readAt(offset + 8, 26);
            if (control.size() < 26)
                break;
            frameWidth = pngNumberAt(control, 4);
            frameHeight = pngNumberAt(control, 8);
            const std::uint32_t x = pngNumberAt(control, 12), y = pngNumberAt(control, 16);
            // Compared by subtraction so that x plus width cannot wrap around 32 bits. With canvas
            // 100, x 60 and width 50, the check 50 > 40 fails.
            if (x > canvasWidth || frameWidth > canvasWidth - x || y > canvasHeight || frameHeight > canvasHeight - y)
                throw AppError(ErrorKind::cannotDecodePicture);
            writer.writeSequenced(type, std::string_view(control).substr(4));
        } else if (type == "IDAT" || type == "fdAT") {
            const bool defaultImage = type == "IDAT";
            if (!frame) {
                const auto emit = [&writer, defaultImage](std::string_view data) {
                    if (defaultImage)
                        writer.write("IDAT", data);
                    else
                        writer.writeSequenced("fdAT", data);
                };
                // The default image covers the whole canvas; frame data takes the size of the last
                // frame control read, or the canvas before any.
                frame.emplace(*layout,
                    framePasses(defaultImage ? canvasWidth : frameWidth, defaultImage ? canvasHeight : frameHeight,
                        interlaced),
                    emit);
                frameType = type;
            }
            // A frame data chunk's own sequence number stays behind: the twin numbers its own.
            const std::uint64_t numberBytes = defaultImage ? 0 : 4;
            // A frame data chunk shorter than its sequence number feeds nothing.
            if (length >= numberBytes)
                readInPieces(fd, offset + 8 + numberBytes, length - numberBytes,
                    [&](std::string_view piece) { frame->feed(piece); });
        } else if (type != "tRNS" && type != "sBIT" && type != "bKGD") {
            readInPieces(fd, offset, 12 + std::uint64_t { length }, [&](std::string_view piece) { writer.copy(piece); });
        }
        if (type == "IEND")
            break;
        // Summed in 64 bits, so a length near 2^32 cannot wrap the offset.
        offset += 12 + std::uint64_t { length };
    }
    // A file without IEND still gets its last frame finished.
    if (frame)
        frame->finish();
}

} // namespace zt3
