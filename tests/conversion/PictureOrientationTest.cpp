// Pictures whose EXIF block records an orientation stand upright, whatever the format.
#include "MediaFixtures.h"

#include "conversion/ExifOrientation.h"
#include "conversion/Inspection.h"
#include "conversion/Preparation.h"
#include "core/FileIO.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    using namespace test;

    // A TIFF-structured EXIF block with one entry: orientation (0x0112), SHORT, `value`.
    std::string exifBlock(int value, bool littleEndian)
    {
        // The explicit lengths keep the embedded NUL bytes. Both forms are 26 bytes, with `value`
        // as the low byte of the SHORT: at offset 18 when little-endian and at 19 when big-endian.
        // A cut to 16 bytes therefore loses it.
        if (littleEndian)
            return std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + static_cast<char>(value)
                + std::string("\0\0\0\0\0\0\0", 7);
        return std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + static_cast<char>(value)
            + std::string("\0\0\0\0\0\0", 6);
    }

    TEST(ExifOrientation, ReadsTheOrientationEntryOfEitherByteOrder)
    {
        const auto of = [](const std::string& block) {
            // Passes the string's bytes as an unsigned pointer and a length.
            return exifOrientation({ reinterpret_cast<const unsigned char*>(block.data()), block.size() });
        };
        const struct {
            const char* name;
            std::string block;
            int expected;
        } cases[] = {
            { "little-endian 6", exifBlock(6, true), 6 },
            { "big-endian 8", exifBlock(8, false), 8 },
            { "with the Exif prefix", std::string("Exif\0\0", 6) + exifBlock(3, false), 3 },
            { "out of range", exifBlock(9, true), 1 },
            { "cut inside the entry", exifBlock(6, true).substr(0, 16), 1 },
            { "not TIFF", "hello world, not exif", 1 },
            { "empty", "", 1 },
        };
        // Anything not read as a valid entry yields 1, the upright value: out of range (9), cut,
        // foreign or empty.
        for (const auto& c : cases)
            EXPECT_EQ(of(c.block), c.expected) << c.name;
    }

    // Writes the lowest `bytes` bytes of `value`, low byte first; 10 over 4 bytes gives 0A 00 00
    // 00.
    std::string littleEndian(std::uint32_t value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
        return out;
    }

    // The PNG with an eXIf chunk after its header.
    std::string withPngExif(const std::string& png, const std::string& exif)
    {
        // Offset 33 is the 8-byte PNG signature plus the IHDR chunk (4 length, 4 type, 13 data and
        // 4 CRC bytes), so eXIf lands right after the header.
        return png.substr(0, 33) + pngChunk("eXIf", exif) + png.substr(33);
    }

    // A simple WebP turned into the extended form: a VP8X header that announces EXIF, the
    // picture's own chunk, then the EXIF chunk.
    std::string withWebpExif(const std::string& webp, int width, int height, const std::string& exif)
    {
        // VP8X's payload is 10 bytes: 4 of flags, then width − 1 and height − 1 in 3 bytes each.
        // For 320 × 80 it stores 319 and 79.
        const std::string vp8x = "VP8X" + littleEndian(10, 4) + std::string("\x08\0\0\0", 4)
            + littleEndian(static_cast<std::uint32_t>(width - 1), 3) + littleEndian(static_cast<std::uint32_t>(height - 1), 3);
        std::string exifChunk = "EXIF" + littleEndian(static_cast<std::uint32_t>(exif.size()), 4) + exif;
        // RIFF chunks are padded to an even length, and the pad byte is not counted in the size
        // just written.
        if (exif.size() % 2)
            exifChunk += '\0';
        // substr(12) drops the simple file's 12-byte RIFF header (RIFF, size, WEBP) and keeps its
        // picture chunk.
        const std::string chunks = "WEBP" + vp8x + webp.substr(12) + exifChunk;
        // The RIFF size counts everything after itself, starting with WEBP.
        return "RIFF" + littleEndian(static_cast<std::uint32_t>(chunks.size()), 4) + chunks;
    }

    // 320x80, left half red; recorded as turned a quarter clockwise (6) it shows 80x320
    // with red on top, so the middle of the screen is red above and blue below. The
    // mirrored kinds put the other colour where it belongs.
    TEST(PictureOrientation, PngAndWebpStandAsTheirExifOrientationSays)
    {
        TempFolder folder;
        convertPicture(320, 80, [](int x, int) { return x < 160 ? RGB { 255, 0, 0 } : RGB { 0, 0, 255 }; },
            folder / "plain.png");
        // The WebP is encoded losslessly from the same PNG, so both containers hold the same
        // pixels.
        runFFmpeg({ "-i", (folder / "plain.png").string(), "-lossless", "1", (folder / "plain.webp").string() });
        const std::string png = readWholeFile(folder / "plain.png");
        const std::string webp = readWholeFile(folder / "plain.webp");
        const RGB red { 255, 0, 0 }, blue { 0, 0, 255 };
        const struct {
            int orientation;
            RGB top, bottom;
        } cases[] = { { 6, red, blue }, { 8, blue, red }, { 5, red, blue }, { 7, blue, red } };
        for (const auto& c : cases)
            for (const bool little : { true, false }) {
                const std::string exif = exifBlock(c.orientation, little);
                writeFile(folder / "turned.png", withPngExif(png, exif));
                writeFile(folder / "turned.webp", withWebpExif(webp, 320, 80, exif));
                for (const char* name : { "turned.png", "turned.webp" }) {
                    SCOPED_TRACE(std::string(name) + " orientation " + std::to_string(c.orientation));
                    const PictureInfo info = prepareMediaFiles(folder / name, folder / "frames.bin", folder / "preview.gif",
                        ffmpegPath(), ScreenProfile::st7735_096);
                    // Upright, as it is converted.
                    EXPECT_EQ(info.size.width, 80);
                    EXPECT_EQ(info.size.height, 320);
                    const std::string raw = readWholeFile(folder / "frames.bin");
                    for (const int x : { 10, 80, 150 }) {
                        // Within 8 per channel, row 15 of the first frame must show the top colour
                        // and row 65 of frame 35 the bottom colour, at each of three columns.
                        EXPECT_TRUE(near(channelsOf(rawPixel(raw, 0, x, 15)), c.top, 8)) << x;
                        EXPECT_TRUE(near(channelsOf(rawPixel(raw, 35, x, 65)), c.bottom, 8)) << x;
                    }
                }
            }
    }

    // A JPEG segment: its marker, then its length (which counts itself) and `data`.
    std::string jpegSegment(char marker, const std::string& data)
    {
        // For example, the APP1 below carries 32 bytes (Exif prefix plus block) and so gets the
        // length 34.
        return std::string("\xFF", 1) + marker + bigEndian(static_cast<std::uint32_t>(data.size() + 2), 2) + data;
    }

    // A JPEG records its orientation in an APP1 segment of EXIF before its scan, maybe
    // after other APP1 segments (XMP); inspection reports the upright size, its sides
    // swapped for a quarter turn.
    TEST(PictureOrientation, AJpegsExifSegmentGivesItsOrientationAndItsUprightSize)
    {
        TempFolder folder;
        convertPicture(320, 80, [](int x, int) { return x < 160 ? RGB { 255, 0, 0 } : RGB { 0, 0, 255 }; },
            folder / "plain.jpg");
        const std::string jpeg = readWholeFile(folder / "plain.jpg");
        // 0xE1 is the APP1 marker, and its data starts with Exif and two NUL bytes before the TIFF
        // block.
        const auto exif = [](int value, bool little) { return jpegSegment('\xE1', std::string("Exif\0\0", 6) + exifBlock(value, little)); };
        const std::string xmp = jpegSegment('\xE1', std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42));
        // Segments go straight after the first two bytes, the start-of-image marker, and so come
        // before the scan.
        const auto afterStart = [&](const std::string& segments) { return jpeg.substr(0, 2) + segments + jpeg.substr(2); };
        const struct {
            const char* name;
            std::string bytes;
            int orientation;
        } cases[] = {
            { "none", jpeg, 1 },
            { "6, little-endian", afterStart(exif(6, true)), 6 },
            { "8, big-endian, after XMP", afterStart(xmp + exif(8, false)), 8 },
            { "5", afterStart(exif(5, true)), 5 },
            { "7", afterStart(exif(7, false)), 7 },
            { "3", afterStart(exif(3, true)), 3 },
            { "2", afterStart(exif(2, false)), 2 },
            { "XMP only", afterStart(xmp), 1 },
            { "after the scan", jpeg.substr(0, jpeg.size() - 2) + exif(6, true) + "\xFF\xD9", 1 },
        };
        // Only a segment before the scan counts. The last case places its EXIF just before the
        // end-of-image marker and reads as 1.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "picture.jpg", c.bytes);
            EXPECT_EQ(recordedOrientation(folder / "picture.jpg"), c.orientation);
            const PictureInfo info = inspectMedia(folder / "picture.jpg");
            // Orientations 5 to 8 are the quarter turns, so 320 × 80 reports as 80 × 320.
            const bool quarter = c.orientation >= 5;
            EXPECT_EQ(info.size.width, quarter ? 80 : 320);
            EXPECT_EQ(info.size.height, quarter ? 320 : 80);
        }
    }

    // An EXIF of 1 and no EXIF at all both read as 1 and convert unturned. On row 40, screen
    // column 70 must be red and column 90 blue.
    TEST(PictureOrientation, UprightOrUnmarkedPicturesAreLeftAsTheyAre)
    {
        TempFolder folder;
        convertPicture(320, 80, [](int x, int) { return x < 160 ? RGB { 255, 0, 0 } : RGB { 0, 0, 255 }; },
            folder / "plain.png");
        writeFile(folder / "upright.png", withPngExif(readWholeFile(folder / "plain.png"), exifBlock(1, true)));
        for (const char* name : { "plain.png", "upright.png" }) {
            EXPECT_EQ(recordedOrientation(folder / name), 1) << name;
            prepareMediaFiles(folder / name, folder / "frames.bin", folder / "preview.gif", ffmpegPath(),
                ScreenProfile::st7735_096);
            const std::string raw = readWholeFile(folder / "frames.bin");
            // These are exact values, not near(): full red and full blue read back from the raw
            // image as 248.
            EXPECT_EQ(channelsOf(rawPixel(raw, 0, 70, 40)), (RGB { 248, 0, 0 })) << name;
            EXPECT_EQ(channelsOf(rawPixel(raw, 0, 90, 40)), (RGB { 0, 0, 248 })) << name;
        }
    }

} // namespace
} // namespace zt3
