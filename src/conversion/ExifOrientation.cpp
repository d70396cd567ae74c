#include "ExifOrientation.h"

#include "JpegFrameHeader.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace zt3 {

namespace {
    // Larger EXIF blocks hold thumbnails and maker notes; the orientation sits in the first
    // directory, near the start.
    constexpr std::size_t exifReadLimit = 64 * 1024;

    std::uint32_t bigEndian32(const unsigned char* bytes)
    {
        return std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16 | std::uint32_t { bytes[2] } << 8
            | bytes[3];
    }

    std::uint32_t littleEndian32(const unsigned char* bytes)
    {
        return std::uint32_t { bytes[3] } << 24 | std::uint32_t { bytes[2] } << 16 | std::uint32_t { bytes[1] } << 8
            | bytes[0];
    }

    // Exactly `count` bytes at `offset`, or nothing at the end of the file or on an error.
    std::optional<std::string> readAt(int fd, std::uint64_t offset, std::size_t count)
    {
        std::string bytes(count, '\0');
        for (std::size_t done = 0; done < count;) {
            const ssize_t got = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

    std::span<const unsigned char> bytesOf(const std::string& text)
    {
        return { reinterpret_cast<const unsigned char*>(text.data()), text.size() };
    }

    // PNG: signature, then chunks of a 32-bit big-endian length, a type, the data and a CRC.
    int pngOrientation(int fd)
    {
        for (std::uint64_t offset = 8;;) {
            const auto header = readAt(fd, offset, 8);
            if (!header)
                return 1;
            const auto* raw = reinterpret_cast<const unsigned char*>(header->data());
            const std::uint32_t length = bigEndian32(raw);
            const std::string_view type(header->data() + 4, 4);
            if (type == "eXIf") {
                const auto exif = readAt(fd, offset + 8, std::min<std::size_t>(length, exifReadLimit));
                return exif ? exifOrientation(bytesOf(*exif)) : 1;
            }
            if (type == "IEND")
                return 1;
            offset += 12 + std::uint64_t { length };
        }
    }

    // WebP: "RIFF", its size, "WEBP", then chunks of a type, a 32-bit little-endian size and
    // the data padded to an even length.
    int webpOrientation(int fd)
    {
        for (std::uint64_t offset = 12;;) {
            const auto header = readAt(fd, offset, 8);
            if (!header)
                return 1;
            const std::uint32_t size = littleEndian32(reinterpret_cast<const unsigned char*>(header->data()) + 4);
            if (std::string_view(header->data(), 4) == "EXIF") {
                const auto exif = readAt(fd, offset + 8, std::min<std::size_t>(size, exifReadLimit));
                return exif ? exifOrientation(bytesOf(*exif)) : 1;
            }
            offset += 8 + std::uint64_t { size } + (size & 1);
        }
    }

    // JPEG: segments of a marker and a 16-bit big-endian length that counts itself, up to
    // the first scan, as many as a real file holds (see requireSupportedJpegFrame).
    int jpegOrientation(int fd)
    {
        constexpr int segmentLimit = 4096;
        std::uint64_t offset = 2;
        for (int segment = 0; segment < segmentLimit; ++segment) {
            const auto header = readAt(fd, offset, 4);
            if (!header)
                return 1;
            const auto* raw = reinterpret_cast<const unsigned char*>(header->data());
            if (raw[0] != 0xFF || raw[1] == 0xDA || raw[1] == 0xD9)
                return 1;
            if (raw[1] == 0xFF) { // fill byte before a marker
                ++offset;
                continue;
            }
            const unsigned length = unsigned { raw[2] } << 8 | raw[3];
            if (length < 2)
                return 1;
            if (raw[1] == 0xE1) {
                const auto exif = readAt(fd, offset + 4, std::min<std::size_t>(length - 2, exifReadLimit));
                constexpr std::string_view prefix("Exif\0\0", 6);
                if (exif && std::string_view(*exif).starts_with(prefix))
                    return exifOrientation(bytesOf(*exif));
            }
            offset += 2 + std::uint64_t { length };
        }
        return 1;
    }
}

int exifOrientation(std::span<const unsigned char> exif)
{
    constexpr unsigned char prefix[] = { 'E', 'x', 'i', 'f', 0, 0 };
    if (exif.size() >= sizeof prefix && std::memcmp(exif.data(), prefix, sizeof prefix) == 0)
        exif = exif.subspan(sizeof prefix);
    if (exif.size() < 8)
        return 1;
    const bool little = exif[0] == 'I' && exif[1] == 'I';
    if (!little && !(exif[0] == 'M' && exif[1] == 'M'))
        return 1;
    const auto u16 = [&](std::size_t at) {
        return little ? unsigned { exif[at] } | unsigned { exif[at + 1] } << 8
                      : unsigned { exif[at] } << 8 | unsigned { exif[at + 1] };
    };
    const std::uint32_t directory = little ? littleEndian32(&exif[4]) : bigEndian32(&exif[4]);
    if (u16(2) != 42 || directory > exif.size() - 2)
        return 1;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t { i };
        if (entry + 12 > exif.size())
            return 1;
        // Tag 0x0112, type SHORT, one value, kept in the entry itself.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

int recordedOrientation(int fd)
{
    const std::string head = readFileAt(fd, 0, 16, "");
    if (head.starts_with("\x89PNG\r\n\x1a\n"))
        return pngOrientation(fd);
    if (head.size() >= 12 && head.starts_with("RIFF") && head.compare(8, 4, "WEBP") == 0)
        return webpOrientation(fd);
    if (isJpegSignature(bytesOf(head)))
        return jpegOrientation(fd);
    return 1;
}

int recordedOrientation(const std::filesystem::path& path)
{
    const OpenedFile file(openRegularFile(path));
    return recordedOrientation(file.fd());
}

bool turnsAQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

std::string uprightFilters(int orientation)
{
    // EXIF 2: mirrored; 3: turned 180 degrees; 4: flipped; 5: mirrored along the main
    // diagonal; 6: needs a quarter turn clockwise; 7: the other diagonal; 8: a quarter
    // turn anticlockwise.
    static const std::array<const char*, 9> filters { "", "", "hflip,", "hflip,vflip,", "vflip,",
        "transpose=cclock_flip,", "transpose=clock,", "transpose=clock_flip,", "transpose=cclock," };
    return orientation >= 1 && orientation <= 8 ? filters[static_cast<std::size_t>(orientation)] : "";
}

} // namespace zt3
