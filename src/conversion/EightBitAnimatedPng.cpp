#include "EightBitAnimatedPng.h"

#include "PngPixelFormat.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zt3 {

namespace {
    constexpr std::size_t signatureBytes = 8;
    constexpr std::size_t pieceBytes = 64 * 1024;
    constexpr std::size_t bufferBytes = 16 * 1024;

    std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
    {
        const auto byte = [&](std::size_t i) { return std::uint32_t { static_cast<unsigned char>(bytes[at + i]) }; };
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    }

    std::string bigEndianBytes(std::uint32_t value)
    {
        return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value) };
    }

    // How the 16-bit samples become 8-bit ones.
    struct SampleLayout {
        int channels = 0;         // samples a pixel in the file
        int outputChannels = 0;   // in the twin: one more when a transparent colour becomes alpha
        int outputColourType = 0;
        std::optional<std::string> transparent; // the transparent colour's samples, as stored
    };

    std::optional<SampleLayout> sampleLayout(const PngPixelFormat& format)
    {
        static constexpr std::array<int, 7> channelsOfType { 1, 0, 3, 0, 2, 0, 4 };
        if (format.bitDepth != 16 || format.colourType < 0 || format.colourType > 6
            || channelsOfType[static_cast<std::size_t>(format.colourType)] == 0)
            return std::nullopt;
        SampleLayout layout;
        layout.channels = channelsOfType[static_cast<std::size_t>(format.colourType)];
        layout.outputChannels = layout.channels;
        layout.outputColourType = format.colourType;
        const bool withoutAlpha = format.colourType == 0 || format.colourType == 2;
        if (withoutAlpha && format.transparency
            && format.transparency->size() >= 2 * static_cast<std::size_t>(layout.channels)) {
            layout.transparent = format.transparency->substr(0, 2 * static_cast<std::size_t>(layout.channels));
            layout.outputChannels = layout.channels + 1;
            layout.outputColourType = format.colourType + 4;
        }
        return layout;
    }

    // The rows of one frame: per pass of the interlacing (one pass without), how many
    // pixels wide and how many rows; passes without pixels have no rows.
    struct Pass {
        std::size_t width;
        std::size_t rows;
    };

    std::vector<Pass> passesOf(std::uint32_t width, std::uint32_t height, bool interlaced)
    {
        struct Step {
            std::uint32_t x0, y0, dx, dy;
        };
        static constexpr Step adam7[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
            { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        if (!interlaced)
            return { { width, height } };
        std::vector<Pass> passes;
        for (const Step& step : adam7) {
            const std::size_t columns = width > step.x0 ? (width - step.x0 + step.dx - 1) / step.dx : 0;
            const std::size_t rows = height > step.y0 ? (height - step.y0 + step.dy - 1) / step.dy : 0;
            if (columns > 0 && rows > 0)
                passes.push_back({ columns, rows });
        }
        return passes;
    }

    unsigned paeth(unsigned a, unsigned b, unsigned c)
    {
        const int p = static_cast<int>(a + b) - static_cast<int>(c);
        const int pa = std::abs(p - static_cast<int>(a)), pb = std::abs(p - static_cast<int>(b)),
                  pc = std::abs(p - static_cast<int>(c));
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }

    // Undoes a row's filter in place; false for a filter type PNG does not have.
    bool unfilter(unsigned type, std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& previous, std::size_t bpp)
    {
        if (type > 4)
            return false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const unsigned a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
            const unsigned predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth(a, b, c) : 0;
            row[i] = static_cast<std::uint8_t>(row[i] + predicted);
        }
        return true;
    }

    // Writes chunks into the twin, numbering frame controls and frame data in turn.
    class ChunkWriter {
    public:
        explicit ChunkWriter(IntermediateFile& file)
            : m_file(file)
        {
        }

        void write(std::string_view type, std::string_view data)
        {
            std::string typed = std::string(type);
            typed += data;
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
            m_file.append(bigEndianBytes(static_cast<std::uint32_t>(data.size())) + typed
                + bigEndianBytes(static_cast<std::uint32_t>(crc)));
        }
        // A frame control or frame data chunk: its data after the sequence number.
        void writeSequenced(std::string_view type, std::string_view data)
        {
            write(type, bigEndianBytes(m_sequence++) + std::string(data));
        }
        void copy(std::string_view bytes) { m_file.append(bytes); }

    private:
        IntermediateFile& m_file;
        std::uint32_t m_sequence = 0;
    };

    // One frame's data: inflated as it comes, row by row unfiltered, rounded to 8 bits and
    // compressed again into chunks of `type` ("IDAT", or "fdAT" numbered).
    class FrameRecoder {
    public:
        FrameRecoder(const SampleLayout& layout, std::vector<Pass> passes, std::string type, ChunkWriter& writer)
            : m_layout(layout)
            , m_passes(std::move(passes))
            , m_type(std::move(type))
            , m_writer(writer)
        {
            if (inflateInit(&m_inflater) != Z_OK || deflateInit(&m_deflater, Z_DEFAULT_COMPRESSION) != Z_OK)
                throw std::bad_alloc();
            startPass();
        }
        ~FrameRecoder()
        {
            inflateEnd(&m_inflater);
            deflateEnd(&m_deflater);
        }
        FrameRecoder(const FrameRecoder&) = delete;
        FrameRecoder& operator=(const FrameRecoder&) = delete;

        void feed(std::string_view compressed)
        {
            m_inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
            m_inflater.avail_in = static_cast<uInt>(compressed.size());
            std::array<std::uint8_t, bufferBytes> inflated;
            // Until the input is used up and zlib holds back no output.
            while (!m_over) {
                m_inflater.next_out = inflated.data();
                m_inflater.avail_out = static_cast<uInt>(inflated.size());
                const int status = inflate(&m_inflater, Z_NO_FLUSH);
                take({ inflated.data(), inflated.size() - m_inflater.avail_out });
                if (status != Z_OK)
                    m_over = true; // the stream's end, or data that does not inflate
                if (m_inflater.avail_in == 0 && m_inflater.avail_out > 0)
                    return;
            }
        }

        void finish()
        {
            compress(Z_FINISH);
            if (!m_pending.empty())
                flushChunk();
        }

    private:
        void startPass()
        {
            while (m_pass < m_passes.size() && m_passes[m_pass].rows == 0)
                ++m_pass;
            if (m_pass == m_passes.size()) {
                m_over = true;
                return;
            }
            const std::size_t stride = m_passes[m_pass].width * static_cast<std::size_t>(m_layout.channels) * 2;
            m_row.assign(stride, 0);
            m_previous.assign(stride, 0);
            m_filled = 0;
            m_rowsLeft = m_passes[m_pass].rows;
        }

        // Bytes of the filtered rows: a filter type, then the row's samples.
        void take(std::span<const std::uint8_t> bytes)
        {
            for (std::size_t at = 0; at < bytes.size() && !m_over;) {
                if (!m_filterType) {
                    m_filterType = bytes[at++];
                    continue;
                }
                const std::size_t count = std::min(bytes.size() - at, m_row.size() - m_filled);
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, m_row.begin() + static_cast<std::ptrdiff_t>(m_filled));
                m_filled += count;
                at += count;
                if (m_filled == m_row.size())
                    endRow();
            }
        }

        void endRow()
        {
            if (!unfilter(*m_filterType, m_row, m_previous, static_cast<std::size_t>(m_layout.channels) * 2)) {
                m_over = true;
                return;
            }
            writeRow();
            std::swap(m_row, m_previous);
            m_filled = 0;
            m_filterType.reset();
            if (--m_rowsLeft == 0) {
                ++m_pass;
                startPass();
            }
        }

        // The row rounded to 8 bits a sample (the nearest of the 255 levels), led by filter type 0.
        void writeRow()
        {
            const std::size_t pixels = m_row.size() / (2 * static_cast<std::size_t>(m_layout.channels));
            std::string out(1 + pixels * static_cast<std::size_t>(m_layout.outputChannels), '\0');
            std::size_t to = 1;
            for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
                const std::uint8_t* samples = m_row.data() + pixel * 2 * static_cast<std::size_t>(m_layout.channels);
                for (int channel = 0; channel < m_layout.channels; ++channel) {
                    const unsigned value = static_cast<unsigned>(samples[2 * channel] << 8 | samples[2 * channel + 1]);
                    out[to++] = static_cast<char>((value * 255 + 32767) / 65535);
                }
                if (m_layout.transparent)
                    out[to++] = std::equal(m_layout.transparent->begin(), m_layout.transparent->end(),
                                    reinterpret_cast<const char*>(samples))
                        ? '\0'
                        : '\xFF';
            }
            m_deflater.next_in = reinterpret_cast<Bytef*>(out.data());
            m_deflater.avail_in = static_cast<uInt>(out.size());
            compress(Z_NO_FLUSH);
        }

        void compress(int flush)
        {
            std::array<char, bufferBytes> compressed;
            for (;;) {
                m_deflater.next_out = reinterpret_cast<Bytef*>(compressed.data());
                m_deflater.avail_out = static_cast<uInt>(compressed.size());
                const int status = deflate(&m_deflater, flush);
                m_pending.append(compressed.data(), compressed.size() - m_deflater.avail_out);
                if (m_pending.size() >= pieceBytes)
                    flushChunk();
                if (status == Z_STREAM_END || status == Z_STREAM_ERROR
                    || (flush == Z_NO_FLUSH && m_deflater.avail_in == 0 && m_deflater.avail_out > 0))
                    return;
            }
        }

        void flushChunk()
        {
            if (m_type == "fdAT")
                m_writer.writeSequenced(m_type, m_pending);
            else
                m_writer.write(m_type, m_pending);
            m_pending.clear();
        }

        const SampleLayout& m_layout;
        std::vector<Pass> m_passes;
        std::string m_type;
        ChunkWriter& m_writer;
        z_stream m_inflater {};
        z_stream m_deflater {};
        std::size_t m_pass = 0;
        std::size_t m_rowsLeft = 0;
        std::vector<std::uint8_t> m_row, m_previous;
        std::size_t m_filled = 0;
        std::optional<unsigned> m_filterType;
        bool m_over = false;
        std::string m_pending;
    };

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

void writeEightBitPng(int fd, IntermediateFile& file)
{
    const auto readAt = [fd](std::uint64_t offset, std::size_t count) {
        return readFileAt(fd, offset, count, descriptorPath(fd));
    };
    const auto format = readPngPixelFormat(fd);
    const auto layout = format ? sampleLayout(*format) : std::nullopt;
    const std::string header = readAt(signatureBytes + 8, 13);
    if (!layout || header.size() < 13)
        throw AppError(ErrorKind::cannotDecodePicture);
    const std::uint32_t canvasWidth = bigEndian32(header, 0), canvasHeight = bigEndian32(header, 4);
    const bool interlaced = header[12] != 0;

    ChunkWriter writer(file);
    writer.copy(readAt(0, signatureBytes));
    std::optional<FrameRecoder> frame;
    std::string frameType;
    std::uint32_t frameWidth = canvasWidth, frameHeight = canvasHeight;
    for (std::uint64_t offset = signatureBytes;;) {
        const std::string chunkHeader = readAt(offset, 8);
        if (chunkHeader.size() < 8)
            break;
        const std::uint32_t length = bigEndian32(chunkHeader, 0);
        const std::string type = chunkHeader.substr(4, 4);
        if (frame && type != frameType) {
            frame->finish();
            frame.reset();
        }
        if (type == "IHDR") {
            writer.write(type, eightBitHeader(header, *layout));
        } else if (type == "fcTL" && length == 26) {
            const std::string control = readAt(offset + 8, 26);
            if (control.size() < 26)
                break;
            frameWidth = bigEndian32(control, 4);
            frameHeight = bigEndian32(control, 8);
            const std::uint32_t x = bigEndian32(control, 12), y = bigEndian32(control, 16);
            if (x > canvasWidth || frameWidth > canvasWidth - x || y > canvasHeight || frameHeight > canvasHeight - y)
                throw AppError(ErrorKind::cannotDecodePicture);
            writer.writeSequenced(type, std::string_view(control).substr(4));
        } else if (type == "IDAT" || type == "fdAT") {
            if (!frame) {
                const bool isDefault = type == "IDAT";
                frame.emplace(*layout,
                    passesOf(isDefault ? canvasWidth : frameWidth, isDefault ? canvasHeight : frameHeight, interlaced),
                    type, writer);
                frameType = type;
            }
            // The frame data's sequence number is left behind: the twin numbers its own.
            const std::uint64_t skipped = type == "fdAT" ? 4 : 0;
            for (std::uint64_t at = skipped; at < length;) {
                const std::string piece = readAt(offset + 8 + at, static_cast<std::size_t>(std::min<std::uint64_t>(length - at, pieceBytes)));
                if (piece.empty())
                    break;
                frame->feed(piece);
                at += piece.size();
            }
        } else if (type != "tRNS" && type != "sBIT" && type != "bKGD") {
            for (std::uint64_t at = 0; at < 12 + std::uint64_t { length };) {
                const std::string piece = readAt(offset + at, static_cast<std::size_t>(std::min<std::uint64_t>(12 + std::uint64_t { length } - at, pieceBytes)));
                if (piece.empty())
                    break;
                writer.copy(piece);
                at += piece.size();
            }
        }
        if (type == "IEND")
            break;
        offset += 12 + std::uint64_t { length };
    }
    if (frame)
        frame->finish();
}

} // namespace zt3
