#include "GifReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace zt3 {

namespace {
    class ByteCursor {
    public:
        explicit ByteCursor(std::span<const unsigned char> bytes)
            : m_bytes(bytes)
        {
        }

        bool has(std::size_t count) const { return m_bytes.size() - m_position >= count; }
        unsigned char byte() { return m_bytes[m_position++]; }
        std::uint16_t littleEndian16()
        {
            const std::uint16_t value = static_cast<std::uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
            m_position += 2;
            return value;
        }
        // False when fewer than `count` bytes are left; the cursor then stays put.
        bool skip(std::size_t count)
        {
            if (!has(count))
                return false;
            m_position += count;
            return true;
        }

    private:
        std::span<const unsigned char> m_bytes;
        std::size_t m_position = 0;
    };

    // The same walk over a file descriptor, through one reused buffer: a large GIF is read
    // once from start to end without ever being held in memory whole.
    class FileCursor {
    public:
        explicit FileCursor(int fd)
            : m_fd(fd)
            , m_buffer(1 << 16)
        {
        }

        bool has(std::size_t count)
        {
            while (m_end - m_position < count && !m_failed) {
                if (m_position > 0) {
                    std::memmove(m_buffer.data(), m_buffer.data() + m_position, m_end - m_position);
                    m_end -= m_position;
                    m_position = 0;
                }
                const ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    m_failed = true;
                else
                    m_end += static_cast<std::size_t>(got);
            }
            return m_end - m_position >= count;
        }
        unsigned char byte() { return m_buffer[m_position++]; }
        std::uint16_t littleEndian16()
        {
            const std::uint16_t value
                = static_cast<std::uint16_t>(m_buffer[m_position] | (m_buffer[m_position + 1] << 8));
            m_position += 2;
            return value;
        }
        bool skip(std::size_t count)
        {
            while (count > 0) {
                const std::size_t step = std::min(count, m_buffer.size() / 2);
                if (!has(step))
                    return false;
                m_position += step;
                count -= step;
            }
            return true;
        }

    private:
        int m_fd;
        std::vector<unsigned char> m_buffer;
        std::size_t m_position = 0;
        std::size_t m_end = 0;
        bool m_failed = false;
    };

    // Skips data sub-blocks up to and including the zero-length terminator.
    template <typename Cursor>
    bool skipSubBlocks(Cursor& cursor)
    {
        for (;;) {
            if (!cursor.has(1))
                return false;
            const unsigned char length = cursor.byte();
            if (length == 0)
                return true;
            if (!cursor.skip(length))
                return false;
        }
    }

    constexpr unsigned char imageSeparator = 0x2C;
    constexpr unsigned char extensionIntroducer = 0x21;
    constexpr unsigned char graphicControlLabel = 0xF9;
    constexpr unsigned char trailer = 0x3B;

    std::size_t colourTableBytes(unsigned char packedFields)
    {
        if ((packedFields & 0x80) == 0)
            return 0;
        return 3u << ((packedFields & 0x07) + 1);
    }

    // Reads the graphic control extension's delay and the sub-blocks after it. An
    // extension whose first block is not the usual four bytes carries no usable delay.
    template <typename Cursor>
    bool readGraphicControl(Cursor& cursor, std::optional<std::uint16_t>& delay)
    {
        if (!cursor.has(1))
            return false;
        const unsigned char length = cursor.byte();
        if (length == 0)
            return true;
        if (length == 4 && cursor.has(4)) {
            cursor.byte(); // packed fields: disposal, user input, transparency
            delay = cursor.littleEndian16();
            cursor.byte(); // transparent colour index
        } else if (!cursor.skip(length)) {
            return false;
        }
        return skipSubBlocks(cursor);
    }
}

namespace {
template <typename Cursor>
std::optional<GifStructure> walkGif(Cursor& cursor)
{
    if (!cursor.has(13))
        return std::nullopt;
    unsigned char signature[6];
    for (auto& character : signature)
        character = cursor.byte();
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
        return std::nullopt;

    GifStructure structure;
    structure.screenWidth = cursor.littleEndian16();
    structure.screenHeight = cursor.littleEndian16();
    const unsigned char screenFields = cursor.byte();
    cursor.skip(2); // background colour index, pixel aspect ratio
    if (!cursor.skip(colourTableBytes(screenFields)))
        return structure;

    std::optional<std::uint16_t> pendingDelay;
    while (cursor.has(1)) {
        const unsigned char introducer = cursor.byte();
        if (introducer == imageSeparator) {
            if (!cursor.has(9))
                break;
            const std::uint16_t left = cursor.littleEndian16();
            const std::uint16_t top = cursor.littleEndian16();
            const std::uint16_t width = cursor.littleEndian16();
            const std::uint16_t height = cursor.littleEndian16();
            const unsigned char imageFields = cursor.byte();
            // Colour table, LZW minimum code size, then the data sub-blocks. An image that
            // no decoder can start on (no pixels, a code size LZW decoders refuse) ends the
            // usable part: ffmpeg would otherwise loop over it forever, never getting a frame.
            if (!cursor.skip(colourTableBytes(imageFields)) || !cursor.has(1))
                break;
            const unsigned char codeSize = cursor.byte();
            if (width == 0 || height == 0 || codeSize < 1 || codeSize > 11 || !skipSubBlocks(cursor))
                break;
            if (structure.delays.empty()) {
                structure.firstImageWidth = width;
                structure.firstImageHeight = height;
            }
            structure.delays.push_back(pendingDelay);
            structure.images.push_back({ left, top, width, height });
            pendingDelay.reset();
        } else if (introducer == extensionIntroducer) {
            if (!cursor.has(1))
                break;
            const unsigned char label = cursor.byte();
            const bool complete = label == graphicControlLabel ? readGraphicControl(cursor, pendingDelay)
                                                               : skipSubBlocks(cursor);
            if (!complete)
                break;
        } else {
            // The trailer, or bytes that are no GIF block: nothing after them is read.
            structure.reachedTrailer = introducer == trailer;
            break;
        }
    }
    return structure;
}
}

std::optional<GifStructure> readGifStructure(std::span<const unsigned char> bytes)
{
    ByteCursor cursor(bytes);
    return walkGif(cursor);
}

std::optional<GifStructure> readGifStructure(int fd)
{
    FileCursor cursor(fd);
    return walkGif(cursor);
}

} // namespace zt3
