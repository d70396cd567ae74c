/*
 * Reads pictures that ffmpeg wrote into a file without copying their pixels: the file is mapped,
 * each picture's planes point into the mapping, and pixelAt reads one pixel when it is asked for.
 * readSharpPictures looks at the first two bytes to choose between a run of PAM pictures and a
 * YUV4MPEG2 stream. Both parsers walk the bytes with a running offset and a shared pixel budget.
 * They fail as a whole when any picture is malformed, too large, cut short or beyond `count`. The
 * returned mapping must stay alive for as long as any plane pointer is used.
 */
#include "SharpPictures.h"

#include "NetpbmReading.h"
#include "core/MappedFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace zt3 {

SharpPicture sharpView(const RGBAPicture& picture)
{
    // Only the first plane is set, and the default layout is rgba, so pixelAt reads four bytes a
    // pixel straight from the picture's own storage.
    SharpPicture view;
    view.width = picture.width;
    view.height = picture.height;
    view.planes[0] = picture.rgba.data();
    return view;
}

namespace {
    std::size_t chromaSide(int side, int shift)
    {
        // Gives the number of chroma samples along a side of `side` pixels, rounding up: 5 pixels
        // at shift 1 give (5 + 2 - 1) >> 1 = 3 samples, and shift 0 gives `side` itself.
        return (static_cast<std::size_t>(side) + (std::size_t { 1 } << shift) - 1) >> shift;
    }

    // A chroma sample of a plane with half the columns or rows sits between the two
    // pixels it covers; a pixel takes its nearest sample and the next one, 3:1.
    struct Between {
        std::size_t near;
        std::size_t far;
        float farWeight;
    };
    Between between(int position, int shift, std::size_t samples)
    {
        // Without subsampling each pixel has its own sample, and the far weight of zero leaves it
        // alone.
        if (shift == 0)
            return { static_cast<std::size_t>(position), static_cast<std::size_t>(position), 0.0f };
        // Pixel 4 at shift 1 lies in sample 2. Being even, it is the left of its pair, so its far
        // sample is 1; pixel 5 takes sample 3 instead. At the edges the far index is clamped to
        // the near one, so the pixel takes that sample alone.
        const auto near = static_cast<std::size_t>(position) >> 1;
        const bool before = position % 2 == 0;
        const std::size_t far = before ? (near == 0 ? 0 : near - 1) : std::min(near + 1, samples - 1);
        return { near, far, 0.25f };
    }

    float chromaAt(const SharpPicture& picture, const std::uint8_t* plane, int x, int y)
    {
        const std::size_t columns = chromaSide(picture.width, picture.chromaShiftX);
        const std::size_t rows = chromaSide(picture.height, picture.chromaShiftY);
        const Between across = between(x, picture.chromaShiftX, columns);
        const Between down = between(y, picture.chromaShiftY, rows);
        // Chroma planes are indexed with their own column count, not the picture's width.
        const auto sample = [&](std::size_t column, std::size_t row) {
            return static_cast<float>(plane[row * columns + column]);
        };
        // Interpolates across within the near and the far chroma rows, then between those two
        // rows, so a subsampled pixel mixes up to four samples with weights 9/16, 3/16, 3/16 and
        // 1/16.
        const float nearRow = sample(across.near, down.near) * (1 - across.farWeight)
            + sample(across.far, down.near) * across.farWeight;
        const float farRow = sample(across.near, down.far) * (1 - across.farWeight)
            + sample(across.far, down.far) * across.farWeight;
        return nearRow * (1 - down.farWeight) + farRow * down.farWeight;
    }

    std::uint8_t channel(float value)
    {
        // Rounds half up, then clamps to 0..255, since the YCbCr conversion can leave that range.
        return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5f), 0.0f, 255.0f));
    }
}

std::array<std::uint8_t, 4> pixelAt(const SharpPicture& picture, int x, int y)
{
    // Row-major index into the luma plane or into the RGBA bytes; the size_t casts keep the
    // product from overflowing int.
    const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + x;
    if (picture.layout == SharpPicture::Layout::rgba) {
        const std::uint8_t* pixel = picture.planes[0] + 4 * index;
        return { pixel[0], pixel[1], pixel[2], pixel[3] };
    }
    // Full-range conversion: luma is taken as it is and chroma is centred on 128. Alpha is 255
    // because this layout is opaque.
    const float luma = picture.planes[0][index];
    const float blue = chromaAt(picture, picture.planes[1], x, y) - 128.0f;
    const float red = chromaAt(picture, picture.planes[2], x, y) - 128.0f;
    return { channel(luma + 1.402f * red), channel(luma - 0.344136f * blue - 0.714136f * red),
        channel(luma + 1.772f * blue), 255 };
}

namespace {
    using Bytes = std::span<const std::uint8_t>;

    std::string_view textOf(Bytes bytes, std::size_t most)
    {
        // The view is cut to `most` bytes or to what is left, so it never reaches past the buffer.
        return { reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), most) };
    }

    // Both limits hold for `pixels` more, which is then counted.
    bool withinLimits(std::int64_t pixels, std::int64_t maxPixels, std::int64_t& left)
    {
        // `left` is the budget still open for the whole file. It is lowered only when both limits
        // pass, so a refused picture leaves it untouched.
        if (pixels > maxPixels || pixels > left)
            return false;
        left -= pixels;
        return true;
    }

    std::optional<std::vector<SharpPicture>> pamPictures(
        Bytes bytes, std::size_t count, std::int64_t maxPixels, std::int64_t totalPixels)
    {
        constexpr std::size_t headerBytes = 128;
        std::vector<SharpPicture> pictures;
        for (std::size_t offset = 0; offset < bytes.size();) {
            // The header must lie within the first 128 bytes from the current offset. A header
            // found after `count` pictures means the file holds more than was asked for, and that
            // fails too.
            const auto found = readPamHeader(textOf(bytes.subspan(offset), headerBytes), maxPixels);
            if (!found || pictures.size() == count)
                return std::nullopt;
            const std::int64_t pixels = std::int64_t { found->width } * found->height;
            // Four bytes a pixel, counted in 64 bits so that a large picture cannot wrap before
            // the size check. That check compares against the bytes left after `offset`.
            const auto pixelBytes = 4 * static_cast<std::uint64_t>(pixels);
            if (!withinLimits(pixels, maxPixels, totalPixels) || found->length + pixelBytes > bytes.size() - offset)
                return std::nullopt;
            SharpPicture& picture = pictures.emplace_back();
            picture.width = found->width;
            picture.height = found->height;
            // Pixels are not copied: the plane points at the mapped bytes right after the header.
            picture.planes[0] = bytes.data() + offset + found->length;
            offset += found->length + pixelBytes;
        }
        // Fewer pictures than asked for fail as well.
        if (pictures.size() != count)
            return std::nullopt;
        return pictures;
    }

    // One line of at most `most` bytes from `offset`, which moves past it.
    std::optional<std::string_view> lineAt(Bytes bytes, std::size_t& offset, std::size_t most)
    {
        // Fails when no newline appears within `most` bytes, so an overlong or cut-off line is
        // rejected. On success `offset` moves past the newline, which the returned text leaves
        // out.
        const std::string_view rest = textOf(bytes.subspan(offset), most);
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        offset += end + 1;
        return rest.substr(0, end);
    }

    struct StreamHeader {
        std::int64_t width = 0;
        std::int64_t height = 0;
        int shiftX = -1;
        int shiftY = -1;
    };

    // "YUV4MPEG2 W.. H.. C.. ...": the size and how the chroma planes are subsampled.
    std::optional<StreamHeader> streamHeader(std::string_view line)
    {
        constexpr std::string_view magic = "YUV4MPEG2 ";
        if (!line.starts_with(magic))
            return std::nullopt;
        line.remove_prefix(magic.size());
        StreamHeader header;
        while (!line.empty()) {
            // Each space-separated token is judged by its first letter, and tokens starting with
            // any other letter are skipped.
            const std::string_view token = line.substr(0, line.find(' '));
            line.remove_prefix(std::min(line.size(), token.size() + 1));
            const auto number = [&token](std::int64_t& value) {
                // The number starts after the letter, must fill the rest of the token and must be
                // positive, so W0, W12x or a bare W fail.
                const auto [end, error] = std::from_chars(token.data() + 1, token.data() + token.size(), value);
                return error == std::errc() && end == token.data() + token.size() && value > 0;
            };
            if (token.starts_with('W') && !number(header.width))
                return std::nullopt;
            if (token.starts_with('H') && !number(header.height))
                return std::nullopt;
            if (token.starts_with('C')) {
                // Any token beginning with C420 is taken as halved columns and rows; C422 halves
                // columns only and C444 keeps both full. The size already read is kept in every
                // case.
                if (token.starts_with("C420"))
                    header.shiftX = header.shiftY = 1;
                else if (token == "C422")
                    header = { header.width, header.height, 1, 0 };
                else if (token == "C444")
                    header = { header.width, header.height, 0, 0 };
                else
                    return std::nullopt;
            }
        }
        // A header without W, without H, or without a chroma token (shiftX still -1) is refused.
        if (header.width == 0 || header.height == 0 || header.shiftX < 0)
            return std::nullopt;
        return header;
    }

    std::optional<std::vector<SharpPicture>> streamPictures(
        Bytes bytes, std::size_t count, std::int64_t maxPixels, std::int64_t totalPixels)
    {
        constexpr std::size_t lineBytes = 256;
        std::size_t offset = 0;
        const auto line = lineAt(bytes, offset, lineBytes);
        const auto header = line ? streamHeader(*line) : std::nullopt;
        // Each side alone must be within maxPixels before the product is formed. The per-frame
        // budget check then applies to the product.
        if (!header || header->width > maxPixels || header->height > maxPixels)
            return std::nullopt;
        const std::int64_t pixels = header->width * header->height;
        SharpPicture shape;
        shape.layout = SharpPicture::Layout::ycbcr;
        shape.width = static_cast<int>(header->width);
        shape.height = static_cast<int>(header->height);
        shape.chromaShiftX = header->shiftX;
        shape.chromaShiftY = header->shiftY;
        const std::size_t lumaBytes = static_cast<std::size_t>(pixels);
        // For example, a 5 x 3 stream at C420 has 15 luma bytes and 3 x 2 = 6 bytes in each chroma
        // plane, so each frame takes 27 bytes after its FRAME line.
        const std::size_t chromaBytes = chromaSide(shape.width, shape.chromaShiftX) * chromaSide(shape.height, shape.chromaShiftY);
        std::vector<SharpPicture> pictures;
        while (offset < bytes.size()) {
            const auto frame = lineAt(bytes, offset, lineBytes);
            // Each frame needs its own FRAME line, which may carry parameters after the word. A
            // frame past `count`, over the budget or cut short fails the whole stream.
            if (!frame || !frame->starts_with("FRAME") || pictures.size() == count
                || !withinLimits(pixels, maxPixels, totalPixels) || lumaBytes + 2 * chromaBytes > bytes.size() - offset)
                return std::nullopt;
            SharpPicture& picture = pictures.emplace_back(shape);
            // Y, Cb and Cr follow one another within the frame, and each plane points into the
            // mapping.
            picture.planes = { bytes.data() + offset, bytes.data() + offset + lumaBytes,
                bytes.data() + offset + lumaBytes + chromaBytes };
            offset += lumaBytes + 2 * chromaBytes;
        }
        if (pictures.size() != count)
            return std::nullopt;
        return pictures;
    }
}

std::optional<SharpPictures> readSharpPictures(
    int fd, std::size_t count, std::int64_t maxPixels, std::int64_t totalPixels, const SharpAmendment& amend)
{
    auto mapping = std::make_shared<MappedFile>(fd);
    const Bytes bytes = std::as_const(*mapping).bytes();
    // Only the PAM magic is checked here. Any other file is tried as a YUV4MPEG2 stream, whose
    // parser rejects what it does not recognise.
    const auto pictures = textOf(bytes, 2) == "P7" ? pamPictures(bytes, count, maxPixels, totalPixels)
                                                   : streamPictures(bytes, count, maxPixels, totalPixels);
    if (!pictures)
        return std::nullopt;
    for (std::size_t index = 0; amend && index < pictures->size(); ++index) {
        const SharpPicture& picture = (*pictures)[index];
        if (picture.layout != SharpPicture::Layout::rgba)
            continue;
        // The plane's offset is measured against the read-only view and applied to the writable
        // bytes of the same mapping, so `amend` sees exactly this picture's 4 x width x height
        // bytes.
        const auto offset = static_cast<std::size_t>(picture.planes[0] - bytes.data());
        amend(index, mapping->bytes().subspan(offset, 4 * static_cast<std::size_t>(picture.width) * picture.height),
            picture.width, picture.height);
    }
    // The mapping travels with the pictures, so their plane pointers stay valid while the result
    // lives.
    return SharpPictures { std::move(mapping), *pictures };
}

} // namespace zt3
