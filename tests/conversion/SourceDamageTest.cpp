// Files whose data ends early still convert, and the conversion says what they lack: the
// rows of a JPEG or PNG that have no data, the images of a GIF that could not be read.
#include "MediaFixtures.h"

#include "conversion/ConversionNote.h"
#include "conversion/Inspection.h"
#include "conversion/Preparation.h"
#include "conversion/SourceDamage.h"
#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstdio> // before jpeglib.h, which names FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace zt3 {

void PrintTo(const SourceDamage& damage, std::ostream* out)
{
    *out << "kind " << static_cast<int>(damage.kind) << ", rows " << damage.rowsPercent << "%, images "
         << damage.readableImages;
}

namespace {

    using namespace test;

    std::optional<SourceDamage> damageOf(const std::filesystem::path& path)
    {
        const OpenedFile file(openRegularFile(path));
        const std::atomic<bool> never = false;
        return findSourceDamage(file.fd(), inspectOpenedMedia(file.fd()), never);
    }

    // What a conversion says the source lacks.
    std::optional<SourceDamage> convertedDamageOf(const TempFolder& folder, const std::filesystem::path& source)
    {
        const PreparedMedia prepared = prepareFramedMedia(source, folder / "frames.bin", folder / "preview.gif",
            ffmpegPath(), ScreenProfile::st7735_096, {}, Framing {});
        return sourceDamageIn(prepared.notes);
    }

    // No two neighbouring pixels alike, so that no block of it decodes as a flat one.
    RGB noise(int x, int y)
    {
        const unsigned value = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
        return { static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8) };
    }

    // The planes that ffmpeg decodes from a JPEG, as they are stored (Y, Cb, Cr).
    std::string planes(const std::filesystem::path& jpeg)
    {
        const auto raw = std::filesystem::path(jpeg).replace_extension("yuv");
        runFFmpeg({ "-i", jpeg.string(), "-f", "rawvideo", raw.string() });
        return readWholeFile(raw);
    }

    // How many rows from the top ffmpeg decodes of the cut file exactly as of the whole
    // one, in all three planes; the chroma planes have a row for `chromaStep` rows and
    // `width / chromaStep` columns.
    int rowsAsWhole(const std::string& whole, const std::string& cut, int width, int height, int chromaStep)
    {
        const auto same = [&](std::size_t offset, std::size_t length) {
            return offset + length <= cut.size() && whole.compare(offset, length, cut, offset, length) == 0;
        };
        const std::size_t luma = static_cast<std::size_t>(width) * height;
        const std::size_t chromaWidth = static_cast<std::size_t>(width / chromaStep);
        const std::size_t chroma = chromaWidth * static_cast<std::size_t>(height / chromaStep);
        int rows = 0;
        for (; rows < height; ++rows) {
            const std::size_t chromaRow = static_cast<std::size_t>(rows / chromaStep) * chromaWidth;
            if (!same(static_cast<std::size_t>(rows) * width, width) || !same(luma + chromaRow, chromaWidth)
                || !same(luma + chroma + chromaRow, chromaWidth))
                break;
        }
        return rows;
    }

    // A JPEG cut inside its scan: the rows it reports are the rows that ffmpeg decodes
    // of the cut file as of the whole one, for rows of blocks 8 and 16 rows high.
    TEST(SourceDamage, AJpegCutShortLacksTheRowsAfterItsLastWholeRowOfBlocks)
    {
        TempFolder folder;
        constexpr int width = 96, height = 200;
        writeFile(folder / "noise.ppm", ppmBytes(width, height, noise));
        const struct {
            const char* pixelFormat;
            int chromaStep;
        } samplings[] = { { "yuvj444p", 1 }, { "yuvj420p", 2 } };
        for (const auto& sampling : samplings) {
            const auto whole = folder / (std::string(sampling.pixelFormat) + ".jpg");
            runFFmpeg({ "-i", (folder / "noise.ppm").string(), "-pix_fmt", sampling.pixelFormat, whole.string() });
            const std::string jpeg = readWholeFile(whole);
            const std::string wholePlanes = planes(whole);
            const std::size_t scan = jpeg.find("\xFF\xDA");
            ASSERT_NE(scan, std::string::npos);
            for (const double fraction : { 0.15, 0.4, 0.62, 0.9 }) {
                SCOPED_TRACE(std::string(sampling.pixelFormat) + " cut at " + std::to_string(fraction));
                const auto cut = folder / "cut.jpg";
                writeFile(cut, jpeg.substr(0, scan + static_cast<std::size_t>(fraction * (jpeg.size() - scan))));
                const int rows = rowsAsWhole(wholePlanes, planes(cut), width, height, sampling.chromaStep);
                ASSERT_GT(rows, 0);
                ASSERT_LT(rows, height);
                const auto damage = damageOf(cut);
                ASSERT_TRUE(damage);
                EXPECT_EQ(damage->kind, SourceDamage::Kind::rowsMissing);
                EXPECT_EQ(damage->rowsPercent, rows * 100 / height);
            }
        }
    }

    // A progressive JPEG of noise, as libjpeg writes one.
    std::string progressiveJpeg(int width, int height)
    {
        jpeg_compress_struct info {};
        jpeg_error_mgr errors {};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
        while (info.next_scanline < info.image_height) {
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    row[static_cast<std::size_t>(x * 3 + channel)] = noise(x, static_cast<int>(info.next_scanline))[channel];
            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::string bytes(reinterpret_cast<const char*>(buffer), size);
        std::free(buffer);
        return bytes;
    }

    // A progressive JPEG cut short has all its rows, blurred: it just ends early.
    TEST(SourceDamage, AProgressiveJpegCutShortEndsEarly)
    {
        TempFolder folder;
        const std::string jpeg = progressiveJpeg(96, 200);
        writeFile(folder / "whole.jpg", jpeg);
        EXPECT_FALSE(damageOf(folder / "whole.jpg"));
        writeFile(folder / "cut.jpg", jpeg.substr(0, jpeg.size() * 6 / 10));
        EXPECT_EQ(damageOf(folder / "cut.jpg"), SourceDamage { .kind = SourceDamage::Kind::dataEndsEarly });
        EXPECT_EQ(convertedDamageOf(folder, folder / "cut.jpg"), SourceDamage { .kind = SourceDamage::Kind::dataEndsEarly });
    }

    // Whole files, and a JPEG with bytes after its end (a motion photo's video, say) or
    // without only its end marker, lack nothing.
    TEST(SourceDamage, WholeFilesLackNothing)
    {
        TempFolder folder;
        writeFile(folder / "noise.ppm", ppmBytes(96, 64, noise));
        for (const char* name : { "whole.jpg", "whole.png", "whole.gif" })
            runFFmpeg({ "-i", (folder / "noise.ppm").string(), (folder / name).string() });
        const std::string jpeg = readWholeFile(folder / "whole.jpg");
        writeFile(folder / "trailing.jpg", jpeg + std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(5000, '\x55'));
        writeFile(folder / "without-end-marker.jpg", jpeg.substr(0, jpeg.size() - 2));
        for (const char* name : { "whole.jpg", "whole.png", "whole.gif", "trailing.jpg", "without-end-marker.jpg" }) {
            EXPECT_FALSE(damageOf(folder / name)) << name;
            EXPECT_FALSE(convertedDamageOf(folder, folder / name)) << name;
        }
    }

    // A GIF cut in half keeps the images completed before the cut, as ffmpeg decodes them;
    // one without only its trailer keeps them all, and still says its end is missing.
    TEST(SourceDamage, AGifThatBreaksOffSaysHowManyImagesAreReadable)
    {
        TempFolder folder;
        runFFmpeg({ "-f", "lavfi", "-i", "cellauto=s=64x48:rate=10", "-frames:v", "12", (folder / "whole.gif").string() });
        const std::string gif = readWholeFile(folder / "whole.gif");
        writeFile(folder / "half.gif", gif.substr(0, gif.size() / 2));
        writeFile(folder / "no-trailer.gif", gif.substr(0, gif.size() - 1));

        const PreparedMedia half = prepareFramedMedia(folder / "half.gif", folder / "frames.bin",
            folder / "preview.gif", ffmpegPath(), ScreenProfile::st7735_096, {}, Framing {});
        ASSERT_GT(half.info.frameCount, 1);
        ASSERT_LT(half.info.frameCount, 12);
        EXPECT_EQ(sourceDamageIn(half.notes),
            (SourceDamage { .kind = SourceDamage::Kind::gifBreaksOff, .readableImages = half.info.frameCount }));
        EXPECT_EQ(convertedDamageOf(folder, folder / "no-trailer.gif"),
            (SourceDamage { .kind = SourceDamage::Kind::gifBreaksOff, .readableImages = 12 }));
    }

    // A PNG of 4x50 pixels of `depth` bits per sample of `colourType`, whose image data
    // is the zlib stream `stream`.
    std::string pngWith(const std::string& stream, char depth, char colourType, bool interlaced)
    {
        const std::string header = bigEndian(4, 4) + bigEndian(50, 4) + depth + colourType + std::string("\0\0", 2)
            + static_cast<char>(interlaced ? 1 : 0);
        return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream)
            + pngChunk("IEND", "");
    }

    // `bytes` as a zlib stream of stored blocks, so that its first n bytes come from the
    // stream's first 2 + 5 + n.
    std::string storedStream(const std::string& bytes)
    {
        std::string stream(compressBound(bytes.size()), '\0');
        uLongf length = stream.size();
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &length,
                      reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 0),
            Z_OK);
        stream.resize(length);
        return stream;
    }

    // 50 unfiltered rows of `rowBytes` bytes each, the filter type's byte included.
    std::string rowsOf(std::size_t rowBytes)
    {
        std::string rows;
        for (int y = 0; y < 50; ++y) {
            rows += '\0';
            for (std::size_t x = 1; x < rowBytes; ++x)
                rows += static_cast<char>(noise(static_cast<int>(x), y)[0]);
        }
        return rows;
    }

    // ffmpeg gives a picture of a PNG whose data ends before its last row when its end
    // chunk follows: whether the stream ends early or is cut, the rows with data are told.
    TEST(SourceDamage, APngWhoseDataEndsEarlyLacksTheRowsWithoutData)
    {
        TempFolder folder;
        const auto rowsMissing = [](int percent) {
            return SourceDamage { .kind = SourceDamage::Kind::rowsMissing, .rowsPercent = percent };
        };
        const std::string rgb = rowsOf(1 + 4 * 3), rgba16 = rowsOf(1 + 4 * 8), grey1 = rowsOf(1 + 1);
        const struct {
            const char* name;
            std::string png;
            std::optional<SourceDamage> damage;
        } cases[] = {
            { "whole", pngWith(storedStream(rgb), 8, 2, false), std::nullopt },
            { "a stream of 31 rows", pngWith(storedStream(rgb.substr(0, 31 * 13)), 8, 2, false), rowsMissing(62) },
            { "a stream cut in row 20", pngWith(storedStream(rgb).substr(0, 7 + 19 * 13 + 6), 8, 2, false),
                rowsMissing(38) },
            { "16-bit RGBA, cut in row 45", pngWith(storedStream(rgba16).substr(0, 7 + 44 * 33 + 20), 16, 6, false),
                rowsMissing(88) },
            { "1-bit grey, cut after row 12", pngWith(storedStream(grey1).substr(0, 7 + 12 * 2), 1, 0, false),
                rowsMissing(24) },
            { "interlaced, cut", pngWith(storedStream(rgb).substr(0, 7 + 20 * 13), 8, 2, true),
                SourceDamage { .kind = SourceDamage::Kind::dataEndsEarly } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(folder / "picture.png", c.png);
            EXPECT_EQ(damageOf(folder / "picture.png"), c.damage);
            EXPECT_EQ(convertedDamageOf(folder, folder / "picture.png"), c.damage);
        }
    }

} // namespace
} // namespace zt3
