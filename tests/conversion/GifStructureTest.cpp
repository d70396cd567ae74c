/*
 * Checks two readers against byte strings built here or by the gifBytes fixture: the format
 * sniffer, which goes by a file's opening bytes alone, and readGifStructure, which walks a GIF's
 * blocks and reports the screen size, each image's rectangle and delay, and whether the trailer
 * was reached. The GIF tests take a valid file and then cut it, overwrite a byte or insert a block
 * at a known offset. They check that images completed before the damage are kept and that reading
 * stops at the first part it cannot use. The reader is run over a byte span and also over an open
 * file descriptor.
 */
#include "MediaFixtures.h"

#include "conversion/GifReader.h"
#include "conversion/MediaFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace zt3 {
namespace {

    using test::gifBytes;
    using test::GifFrame;

    // Views the string's bytes as unsigned chars in place; the span is valid only while the string
    // lives and is unchanged.
    std::span<const unsigned char> bytesOf(const std::string& data)
    {
        return { reinterpret_cast<const unsigned char*>(data.data()), data.size() };
    }

    // Builds an ISO media ftyp box: a 4-byte big-endian size, "ftyp", the major brand, a zero
    // minor version, then the compatible brands, followed by an 8-byte free box. For example,
    // ftyp("heic", {"mif1", "heic"}) is 24 bytes, and 32 with the free box.
    std::string ftyp(std::string_view major, std::vector<std::string_view> compatible)
    {
        std::string box(4, '\0');
        box += "ftyp";
        box += major;
        box += std::string(4, '\0');
        for (auto brand : compatible)
            box += brand;
        // Only the lowest byte of the size is written, so a box built here must stay under 256
        // bytes.
        box[3] = static_cast<char>(box.size());
        // The free box puts bytes after the ftyp box, so a sniffer that reads past the box's size
        // would find more data to misread.
        return box + std::string("\0\0\0\x08" "free", 8);
    }

    // "RIFF", a size, "WEBP", then the first chunk's name, its size and its first byte.
    std::string webp(std::string_view chunk, char firstByte)
    {
        // The first chunk's size is 10, and its first byte sits at offset 20, right after the
        // chunk name and size. Cutting the string to 20 bytes therefore drops it.
        return std::string("RIFF\x40\0\0\0WEBP", 12) + std::string(chunk) + std::string("\x0A\0\0\0", 4) + firstByte
            + std::string(9, '\0');
    }

    // Only the content decides. The GIF signature must match exactly, including case and the
    // version. HEIF counts when the major brand or any compatible brand names it, so isom with
    // mif1 is HEIF while isom with mp41 and avif are not.
    TEST(MediaFormat, RecognisesByContentAlone)
    {
        const struct {
            std::string head;
            MediaFormat expected;
        } cases[] = {
            { "GIF89a\x10\x00", MediaFormat::gif },
            { "GIF87a", MediaFormat::gif },
            { "GIF88a", MediaFormat::other },
            { "GIF8", MediaFormat::other },
            { "gif89a", MediaFormat::other },
            { ftyp("heic", { "mif1", "heic" }), MediaFormat::heif },
            { ftyp("mif1", { "heic" }), MediaFormat::heif },
            { ftyp("heix", {}), MediaFormat::heif },
            { ftyp("msf1", { "hevc" }), MediaFormat::heif },
            { ftyp("isom", { "iso2", "mif1" }), MediaFormat::heif },
            { ftyp("isom", { "iso2", "mp41" }), MediaFormat::other }, // an MP4 video
            { ftyp("avif", {}), MediaFormat::other },
            { std::string("\x89PNG\r\n\x1a\n", 8), MediaFormat::other },
            { std::string("\xFF\xD8\xFF\xE0", 4), MediaFormat::other },
            { "", MediaFormat::other },
            { std::string("\0\0\0\x08" "ftypheic", 12), MediaFormat::other }, // box too small for a brand list
            { webp("VP8X", '\x12'), MediaFormat::webpAnimation },                  // animation and alpha flags
            { webp("VP8X", '\x10'), MediaFormat::other },                          // extended still with alpha
            { webp("VP8 ", '\x02'), MediaFormat::other },                          // plain lossy still
            { webp("VP8X", '\x02').substr(0, 20), MediaFormat::other },            // breaks off before the flags
        };
        for (const auto& c : cases)
            EXPECT_EQ(sniffMediaFormat(bytesOf(c.head)), c.expected) << c.head;
    }

    TEST(MediaFormat, IgnoresBrandsBeyondTheFtypBox)
    {
        // "heic" appears only after the ftyp box has ended.
        std::string head = ftyp("isom", { "mp41" });
        // This lands after the free box, outside the ftyp box's brand list, so it must not count.
        head += "heic";
        EXPECT_EQ(sniffMediaFormat(bytesOf(head)), MediaFormat::other);
    }

    // The delays cover zero, a small value, an image with no graphic control extension (nullopt)
    // and the largest 16-bit value. The first image has no width of its own, so it takes the
    // screen's width of 7.
    TEST(GifReader, CountsImagesAndReadsTheirDelays)
    {
        const std::string gif = gifBytes(7, 5, { { 1, 2, 3 } },
            { { 0, 0 }, { 0, 2 }, { 0, std::nullopt }, { 0, 65535 } });
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        EXPECT_EQ(structure->screenWidth, 7);
        EXPECT_EQ(structure->screenHeight, 5);
        EXPECT_EQ(structure->firstImageWidth, 7);
        const std::vector<std::optional<std::uint16_t>> expected { 0, 2, std::nullopt, 65535 };
        EXPECT_EQ(structure->delays, expected);
        EXPECT_TRUE(structure->reachedTrailer);
    }

    TEST(GifReader, KeepsEachImagesRectangle)
    {
        // Read from the files that both cursors walk: the bytes and an open file.
        const std::string gif = gifBytes(300, 5, { { 1, 2, 3 } },
            { { 0, 1 }, { 0, 1, 2, 3, 4, 1 }, { 0, 1, 290, 4, 20, 6 }, { 0, 1, 65535, 1, 1, 1 } });
        // Rectangles are reported as written, not clipped to the 300-wide screen: 290 + 20 reaches
        // past it and 65535 lies far outside.
        const std::vector<GifImageRect> expected { { 0, 0, 300, 5 }, { 2, 3, 4, 1 }, { 290, 4, 20, 6 }, { 65535, 1, 1, 1 } };
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        EXPECT_EQ(structure->images, expected);
        test::TempFolder folder;
        test::writeFile(folder / "a.gif", gif);
        const int fd = ::open((folder / "a.gif").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto fromFile = readGifStructure(fd);
        ::close(fd);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(fromFile->images, expected);
    }

    TEST(GifReader, AGraphicControlExtensionAppliesToTheNextImageOnly)
    {
        // Two extensions before the first image: the later one counts; none before the second.
        std::string gif = gifBytes(2, 2, {}, { { 0, 7 }, { 0, std::nullopt } });
        // A graphic control extension of its own, placed before the fixture's first one, which
        // carries 7. The expected delays show that the later of the two wins, and that neither
        // carries over to the second image.
        const std::string extra("\x21\xF9\x04\x00\x03\x00\x00\x00", 8);
        gif.insert(gif.find("\x21\xF9", 0), extra);
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        const std::vector<std::optional<std::uint16_t>> expected { 7, std::nullopt };
        EXPECT_EQ(structure->delays, expected);
    }

    TEST(GifReader, TruncationKeepsTheImagesCompletedBeforeTheBreak)
    {
        const std::string gif = gifBytes(16, 16, {}, { { 0, 4 }, { 0, 5 }, { 0, 6 } });
        // A 13-byte header and screen descriptor plus the fixture's 768-byte global colour table;
        // no image can be complete before this point.
        const std::size_t headerEnd = 13 + 768;
        std::size_t lastCount = 0;
        // Cut the file at every length: the count only grows, never exceeds three, and is
        // three only for the whole file or the whole file without its trailer; only the
        // whole file reaches its trailer.
        for (std::size_t length = 0; length <= gif.size(); ++length) {
            const std::string cut = gif.substr(0, length);
            const auto structure = readGifStructure(bytesOf(cut));
            // Under 13 bytes the header and screen descriptor are incomplete, so no structure
            // comes back at all.
            if (length < 13) {
                EXPECT_FALSE(structure) << length;
                continue;
            }
            ASSERT_TRUE(structure) << length;
            const std::size_t count = structure->delays.size();
            EXPECT_GE(count, lastCount) << length;
            // The single byte after the last image is the trailer, so only the full file and the
            // file less one byte hold all three images.
            EXPECT_EQ(count == 3, length >= gif.size() - 1) << length;
            EXPECT_EQ(structure->reachedTrailer, length == gif.size()) << length;
            if (length <= headerEnd) {
                EXPECT_EQ(count, 0u) << length;
            }
            lastCount = count;
        }
    }

    TEST(GifReader, StopsAtBytesThatAreNoBlock)
    {
        std::string gif = gifBytes(4, 4, {}, { { 0, 4 }, { 0, 5 } });
        // Replace the second frame's extension introducer by garbage.
        const std::size_t second = gif.find("\x21\xF9", gif.find("\x21\xF9") + 1);
        ASSERT_NE(second, std::string::npos);
        // Once the block introducer is gone, the reader stops there: it keeps the first image and
        // reaches no trailer.
        gif[second] = 'x';
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        EXPECT_EQ(structure->delays.size(), 1u);
        EXPECT_FALSE(structure->reachedTrailer);
    }

    TEST(GifReader, GraphicControlWithAnOddBlockSizeCarriesNoDelay)
    {
        std::string gif = gifBytes(2, 2, {}, { { 0, std::nullopt } });
        const std::size_t image = gif.find('\x2C', 13 + 768 + 19);
        // A graphic control extension whose block size is 3 instead of 4 is inserted before the
        // image, so its delay bytes are not read as a delay.
        gif.insert(image, std::string("\x21\xF9\x03\x00\x05\x00\x00", 7));
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        ASSERT_EQ(structure->delays.size(), 1u);
        EXPECT_FALSE(structure->delays[0]);
    }

    TEST(GifReader, ImagesNoDecoderCanStartOnEndTheUsablePart)
    {
        const std::string gif = gifBytes(4, 4, {}, { { 0, 4 }, { 0, 5 } });
        // From the separator, the image descriptor holds left, top, width and height as 2 bytes
        // each, so +5 and +7 are the low bytes of width and height. With no local table, +10 is
        // the LZW minimum code size. The high bytes are already 0 for this 4x4 file.
        const std::size_t firstImage = gif.find('\x2C', 13 + 768 + 19);
        const struct {
            std::size_t offset;
            char value;
            std::size_t images;
        } cases[] = {
            { firstImage + 10, 12, 0 }, // LZW code size
            { firstImage + 10, 0, 0 },
            { firstImage + 10, 11, 2 },
            { firstImage + 5, 0, 0 }, // width 0
            { firstImage + 7, 0, 0 }, // height 0
        };
        // A code size of 0 or 12 ends the usable part before the first image, while 11 is accepted
        // and both images and the trailer are kept. A zero width or height also ends it.
        for (const auto& c : cases) {
            std::string changed = gif;
            changed[c.offset] = c.value;
            const auto structure = readGifStructure(bytesOf(changed));
            ASSERT_TRUE(structure);
            EXPECT_EQ(structure->delays.size(), c.images) << c.offset << " " << int { c.value };
            EXPECT_EQ(structure->reachedTrailer, c.images == 2) << c.offset << " " << int { c.value };
        }
    }

    TEST(GifReader, RefusesWhatIsNoGif)
    {
        // The 8-byte GIF signature is rejected too, as it is shorter than the 13-byte header and
        // screen descriptor.
        for (const std::string& text : { std::string(), std::string("hello world, this is text"),
                 std::string("GIF89a\x01\x00", 8), std::string("\x89PNG\r\n\x1a\n\0\0\0\0\0\0", 14) })
            EXPECT_FALSE(readGifStructure(bytesOf(text))) << text;
    }

    TEST(GifReader, ColourTableLongerThanTheFileGivesNoImages)
    {
        // The packed byte declares a 256-entry global colour table, but only 3 bytes follow it.
        // The screen size is still reported, with no images.
        const std::string gif("GIF89a\x10\x00\x10\x00\xF7\x00\x00\x01\x02\x03", 16);
        const auto structure = readGifStructure(bytesOf(gif));
        ASSERT_TRUE(structure);
        EXPECT_EQ(structure->screenWidth, 16);
        EXPECT_TRUE(structure->delays.empty());
    }

} // namespace
} // namespace zt3
