/*
 * Builds test media byte by byte: GIFs with uncompressed LZW, multi-page greyscale TIFFs, PNG
 * chunks with their CRC over stored zlib streams, and PPMs that ffmpeg turns into other formats,
 * while HEIC files come from libheif. It also reads pixels back from a raw mirror through the
 * ST7735 0.96 screen profile's layout and compares colours within a tolerance. The byte writers
 * throw std::runtime_error when a file cannot be written or libheif reports an error. runFFmpeg
 * instead records a fatal test failure and returns, so convertPicture goes on to delete its
 * temporary PPM either way.
 */
#include "MediaFixtures.h"

#include "conversion/FFmpegLookup.h"
#include "core/ProcessRunner.h"
#include "core/ScreenProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>

namespace zt3::test {

// Lists only this folder's own entries, without descending, and sorts the names so comparisons do
// not depend on directory order.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The stream state checked after writing covers both a failed open and a failed write; an existing
// file is truncated first.
void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

namespace {
    // Little-endian, as GIF and TIFF store their numbers; only the low 16 bits of `value` are
    // kept.
    void put16(std::string& out, unsigned value)
    {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>((value >> 8) & 0xFF));
    }

    // LZW data that a GIF decoder reads back as `pixels`, without any compression: a
    // clear code before every run of 100 codes keeps the code width at 9 bits.
    std::string lzwUncompressed(const std::vector<unsigned char>& pixels)
    {
        // With a minimum code size of 8, clear is 256 and end is 257, and each pixel goes out as
        // its own literal code. After a clear the decoder adds one entry per code, so 100 codes
        // reach entry 357 at most, far below the 512 that would widen codes to 10 bits.
        constexpr unsigned clearCode = 256, endCode = 257;
        std::string bytes;
        unsigned long bitBuffer = 0;
        int bitCount = 0;
        const auto emit = [&](unsigned code) {
            // Codes are packed least significant bit first, as GIF requires; whole bytes leave at
            // once, so at most 7 bits wait between codes.
            bitBuffer |= static_cast<unsigned long>(code) << bitCount;
            bitCount += 9;
            while (bitCount >= 8) {
                bytes.push_back(static_cast<char>(bitBuffer & 0xFF));
                bitBuffer >>= 8;
                bitCount -= 8;
            }
        };
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (i % 100 == 0)
                emit(clearCode);
            emit(pixels[i]);
        }
        emit(endCode);
        // The last partial byte is flushed with zero bits above the end code. With no pixels at
        // all, the stream is only the end code.
        if (bitCount > 0)
            bytes.push_back(static_cast<char>(bitBuffer & 0xFF));
        return bytes;
    }
}

std::string gifBytes(int width, int height, const std::vector<RGB>& palette, const std::vector<GifFrame>& frames)
{
    std::string out = "GIF89a";
    put16(out, width);
    put16(out, height);
    // Global table present, 8-bit colour resolution, size field 7, so 2^(7+1) = 256 entries;
    // palette colours past 256 are dropped and missing ones are black.
    out.push_back(static_cast<char>(0xF7)); // global table of 256 entries
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < 256; ++i)
        for (unsigned char channel : i < static_cast<int>(palette.size()) ? palette[i] : RGB { 0, 0, 0 })
            out.push_back(static_cast<char>(channel));
    // Loop forever (NETSCAPE2.0), as animated GIFs usually say.
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const auto& frame : frames) {
        // The graphic control block is written only when a delay is given, in hundredths of a
        // second, with no transparency and no disposal.
        if (frame.delay) {
            out += std::string("\x21\xF9\x04\x00", 4);
            put16(out, *frame.delay);
            out += std::string("\x00\x00", 2);
        }
        // A frame width or height of zero or less falls back to the logical screen's.
        const int frameWidth = frame.width > 0 ? frame.width : width;
        const int frameHeight = frame.height > 0 ? frame.height : height;
        out.push_back(0x2C);
        put16(out, static_cast<unsigned>(frame.left));
        put16(out, static_cast<unsigned>(frame.top));
        put16(out, static_cast<unsigned>(frameWidth));
        put16(out, static_cast<unsigned>(frameHeight));
        // No local table and no interlace; the 8 that follows is the LZW minimum code size
        // matching the 256-entry table.
        out.push_back(0);
        out.push_back(8);
        const std::string data = lzwUncompressed(
            std::vector<unsigned char>(static_cast<std::size_t>(frameWidth) * frameHeight, frame.colourIndex));
        // Image data goes out in sub-blocks of at most 255 bytes, each after its length. A 16x8
        // frame is 2 clears, 128 pixels and the end code: 131 codes of 9 bits, 148 bytes, one
        // sub-block.
        for (std::size_t offset = 0; offset < data.size(); offset += 255) {
            const std::size_t length = std::min<std::size_t>(255, data.size() - offset);
            out.push_back(static_cast<char>(length));
            out.append(data, offset, length);
        }
        out.push_back(0);
    }
    // The trailer byte ends the stream.
    out.push_back(0x3B);
    return out;
}

// Binary P6 with a maximum of 255, rows from the top, three bytes per pixel in the order
// colourAt's result iterates.
std::string ppmBytes(int width, int height, const std::function<RGB(int, int)>& colourAt)
{
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (unsigned char channel : colourAt(x, y))
                out.push_back(static_cast<char>(channel));
    return out;
}

std::string multiPageTiffBytes(const std::vector<std::pair<int, int>>& pageSizes)
{
    // Little-endian TIFF: header, then per page its pixels followed by its directory.
    std::string out = std::string("II\x2A\x00", 4);
    const auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto patch32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Offset of the pointer still to be filled: first the header's first-directory offset, then
    // each directory's next pointer; the last stays 0 and ends the chain.
    std::size_t nextPointer = out.size();
    put32(out, 0);
    for (const auto& [width, height] : pageSizes) {
        const std::uint32_t pixelOffset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t pixelBytes = static_cast<std::uint32_t>(width * height);
        // One byte of mid grey per pixel, matching 8 bits per sample, one sample and BlackIsZero
        // below.
        out.append(pixelBytes, static_cast<char>(0x80));
        // A directory must start on an even offset. For pages 6x4 and 3x3: pixels at 8, directory
        // at 32 ending at 146, second pixels at 146, padded to 156 for the second directory.
        if (out.size() % 2)
            out.push_back(0);
        patch32(out, nextPointer, static_cast<std::uint32_t>(out.size()));
        const std::vector<std::array<std::uint32_t, 3>> entries { // tag, type (3 short, 4 long), value
            { 256, 4, static_cast<std::uint32_t>(width) }, { 257, 4, static_cast<std::uint32_t>(height) },
            { 258, 3, 8 }, { 259, 3, 1 }, { 262, 3, 1 }, { 273, 4, pixelOffset }, { 277, 3, 1 },
            { 278, 4, static_cast<std::uint32_t>(height) }, { 279, 4, pixelBytes } };
        // Tags go in ascending order. Rows per strip equal to the height make each page a single
        // strip, at pixelOffset with pixelBytes bytes.
        put16(out, static_cast<unsigned>(entries.size()));
        for (const auto& [tag, type, value] : entries) {
            put16(out, tag);
            put16(out, type);
            put32(out, 1);
            put32(out, value); // a short sits in the low half, little-endian
        }
        nextPointer = out.size();
        put32(out, 0);
    }
    return out;
}

// Writes the low `bytes` bytes of `value`, most significant first; more than 4 repeats zero bytes
// from the top.
std::string bigEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// CRC-32 over the type and data but not the length, as PNG requires, computed bit by bit; `0u -
// (crc & 1u)` is all ones exactly when the low bit is set, masking in the polynomial without a
// branch.
std::string pngChunk(const std::string& type, const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : type + data) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return bigEndian(static_cast<std::uint32_t>(data.size()), 4) + type + data + bigEndian(crc ^ 0xFFFFFFFFu, 4);
}

std::string zlibStored(const std::string& data)
{
    // A zlib header for deflate with a 32K window whose check bits are valid.
    std::string out = "\x78\x01";
    std::size_t offset = 0;
    // Stored blocks of at most 65535 bytes, each with its length and that length's one's
    // complement; the do-while makes empty data still one final empty block.
    do {
        const std::size_t length = std::min<std::size_t>(65535, data.size() - offset);
        const bool last = offset + length == data.size();
        out += static_cast<char>(last ? 1 : 0);
        out += { static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
            static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF) };
        out.append(data, offset, length);
        offset += length;
    } while (offset < data.size());
    // The Adler-32 of the uncompressed data closes the stream, big-endian.
    std::uint32_t a = 1, b = 0;
    for (const char byte : data) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return out + bigEndian(b << 16 | a, 4);
}

std::string pngRows(int width, int height, int depth, int channels, bool interlaced,
    const std::function<unsigned(int x, int y, int channel)>& sampleAt)
{
    struct Pass {
        int x0, y0, dx, dy;
    };
    // Start column, start row and steps of the seven Adam7 passes.
    static constexpr Pass adam7[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 },
        { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    static constexpr Pass whole[] = { { 0, 0, 1, 1 } };
    std::string rows;
    for (const Pass& pass : interlaced ? std::span<const Pass>(adam7) : std::span<const Pass>(whole)) {
        // Width 4 skips the second pass, which starts at column 4. A pass starting below the last
        // row yields no rows through its own loop.
        if (pass.x0 >= width)
            continue; // a pass without columns has no rows either
        for (int y = pass.y0; y < height; y += pass.dy) {
            // Each row starts with filter type 0, none. Samples are packed most significant first
            // at `depth` bits, and a row's last partial byte is padded with zero bits.
            rows += '\0';
            std::uint32_t bits = 0;
            int bitCount = 0;
            for (int x = pass.x0; x < width; x += pass.dx)
                for (int channel = 0; channel < channels; ++channel) {
                    bits = bits << depth | sampleAt(x, y, channel);
                    for (bitCount += depth; bitCount >= 8; bitCount -= 8)
                        rows += static_cast<char>(bits >> (bitCount - 8));
                }
            if (bitCount > 0)
                rows += static_cast<char>(bits << (8 - bitCount));
        }
    }
    return rows;
}

// Four-bit greyscale, two pixels per byte, grey level x mod 16, so the ramp repeats every 16
// columns; an odd width leaves an extra nibble that serves as padding.
std::string greyPngWithText(int width, int height)
{
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; x += 2)
            rows += static_cast<char>((x % 16) << 4 | ((x + 1) % 16));
    }
    // Header fields are depth 4, colour type 0, then default compression, filter and no interlace;
    // the iTXt chunk has keyword Comment, uncompressed, empty language and translated keyword, and
    // UTF-8 text.
    return "\x89PNG\r\n\x1a\n"
        + pngChunk("IHDR", bigEndian(width, 4) + bigEndian(height, 4) + std::string("\x04\0\0\0\0", 5))
        + pngChunk("iTXt", std::string("Comment\0\0\0\0\0", 12) + "说明") + pngChunk("IDAT", zlibStored(rows))
        + pngChunk("IEND", "");
}

void patchPngSize(std::string& png, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), then the header chunk: length (4), "IHDR" (4), width, height, 5 more
    // bytes of fields, CRC (4).
    const std::string fields = bigEndian(width, 4) + bigEndian(height, 4) + png.substr(24, 5);
    // The 25 bytes after the signature are the whole header chunk, rebuilt so its CRC matches the
    // new size; the image data still encodes the original rows.
    png.replace(8, 25, pngChunk("IHDR", fields));
}

std::string ffmpegPath()
{
    // The qualified call reaches the conversion code's lookup, whose optional result is empty when
    // no ffmpeg is found.
    const auto path = zt3::ffmpegPath();
    if (!path)
        throw std::runtime_error("ffmpeg is not installed");
    return *path;
}

void runFFmpeg(const std::vector<std::string>& arguments)
{
    // Only errors are printed, and -y lets an existing target be overwritten.
    std::vector<std::string> all { "-hide_banner", "-loglevel", "error", "-y" };
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProcessResult result = runProcess(ffmpegPath(), all);
    // On failure this records a fatal failure with ffmpeg's output and returns from this function
    // only.
    ASSERT_EQ(result.status, 0) << result.output;
}

void convertPicture(int width, int height, const std::function<RGB(int, int)>& colourAt,
    const std::filesystem::path& target)
{
    // The temporary PPM sits beside the target, so b.png is made from b.fixture.ppm; ffmpeg picks
    // the output format from the target's extension.
    const auto ppm = std::filesystem::path(target).replace_extension("fixture.ppm");
    writeFile(ppm, ppmBytes(width, height, colourAt));
    runFFmpeg({ "-i", ppm.string(), "-frames:v", "1", "-update", "1", target.string() });
    std::filesystem::remove(ppm);
}

void writeHeic(const std::filesystem::path& target, int width, int height, const std::function<RGBA(int, int)>& pixelAt,
    bool withAlpha, heif_orientation orientation)
{
    // Any libheif error becomes an exception; the owning pointers below release what was allocated
    // so far.
    const auto check = [](heif_error error) {
        if (error.code != heif_error_Ok)
            throw std::runtime_error(std::string("libheif: ") + error.message);
    };
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_image* rawImage = nullptr;
    check(heif_image_create(width, height, heif_colorspace_RGB,
        withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage));
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int channels = withAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGBA p = pixelAt(x, y);
            // Rows are addressed through the plane's stride, which may exceed width times
            // channels.
            std::uint8_t* out = plane + y * stride + x * channels;
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            if (withAlpha)
                out[3] = p.a;
        }
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
    // Lossy HEVC at quality 95; the orientation is written with the image and its pixels stay as
    // given.
    check(heif_encoder_set_lossy_quality(encoder.get(), 95));
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = orientation;
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr));
    check(heif_context_write_to_file(context.get(), target.c_str()));
}

std::uint16_t rawPixel(const std::string& raw, int frame, int x, int y)
{
    // Offset of the pixel at x, y in `frame` under the ST7735 0.96 layout; it is stored
    // big-endian, and at() throws if `raw` is too short.
    const std::size_t offset = ScreenProfile::st7735_096.pixelOffset(frame, x, y);
    return static_cast<std::uint16_t>((static_cast<unsigned char>(raw.at(offset)) << 8)
        | static_cast<unsigned char>(raw.at(offset + 1)));
}

RGB channelsOf(std::uint16_t value)
{
    // RGB565 widened by shifting, low bits zero: 0xF800 gives 248, 0, 0 and white gives 248, 252,
    // 248.
    return { static_cast<unsigned char>((value >> 11) << 3), static_cast<unsigned char>(((value >> 5) & 0x3F) << 2),
        static_cast<unsigned char>((value & 0x1F) << 3) };
}

bool near(RGB actual, RGB expected, int tolerance)
{
    // Each channel must be within `tolerance` inclusive; one channel beyond it rejects the colour.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int { actual[i] } - int { expected[i] }) > tolerance)
            return false;
    return true;
}

} // namespace zt3::test
