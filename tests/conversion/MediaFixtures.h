#pragma once

// Fixture files for the media tests, made by the tests themselves: GIFs written byte by
// byte, pictures converted by ffmpeg, HEIC files encoded with libheif.

#include "support/TemporaryFolder.h"

#include <libheif/heif.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt3::test {

using RGB = std::array<unsigned char, 3>;

using TempFolder = zt3::testing::TemporaryFolder;

// The names of the entries of a folder, sorted.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder);

void writeFile(const std::filesystem::path& path, std::string_view bytes);

struct GifFrame {
    unsigned char colourIndex;                // every pixel of the frame
    std::optional<std::uint16_t> delay;       // hundredths; nothing: no graphic control extension
    int left = 0, top = 0;                    // the frame's place on the screen
    int width = 0, height = 0;                // 0: the screen's
};

// A complete GIF89a of solid-coloured frames with a global palette (at most 256 colours),
// whose background colour is entry 0.
std::string gifBytes(int width, int height, const std::vector<RGB>& palette, const std::vector<GifFrame>& frames);

// A binary PPM of width x height whose pixel (x, y) is colourAt(x, y).
std::string ppmBytes(int width, int height, const std::function<RGB(int, int)>& colourAt);

// A baseline TIFF of one-byte grey pages, uncompressed, one per size.
std::string multiPageTiffBytes(const std::vector<std::pair<int, int>>& pageSizes);

// `value` in `bytes` bytes, most significant first.
std::string bigEndian(std::uint32_t value, int bytes);

// A PNG chunk: the data's length, the type, the data and the CRC-32 of type and data.
std::string pngChunk(const std::string& type, const std::string& data);

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& data);

// The image data of a PNG whose sample at (x, y) is sampleAt(x, y, channel), `depth` bits
// a sample (1 to 16) and `channels` samples a pixel, each row led by filter type 0; in the
// seven passes of Adam7 when `interlaced`. Not yet compressed.
std::string pngRows(int width, int height, int depth, int channels, bool interlaced,
    const std::function<unsigned(int x, int y, int channel)>& sampleAt);

// A 4-bit grey PNG (width even) whose columns step through the 16 levels, with
// international text (iTXt) before its image data, as editors leave in pictures.
std::string greyPngWithText(int width, int height);

// Rewrites the size in a PNG's header (and the header's checksum) without touching its data.
void patchPngSize(std::string& png, std::uint32_t width, std::uint32_t height);

// Runs ffmpeg with the arguments after "-hide_banner -loglevel error -y"; fails the
// test when ffmpeg fails.
void runFFmpeg(const std::vector<std::string>& arguments);

// Converts a PPM made by ppmBytes into any format that ffmpeg picks from `target`'s name.
void convertPicture(int width, int height, const std::function<RGB(int, int)>& colourAt,
    const std::filesystem::path& target);

struct RGBA {
    unsigned char r, g, b, a;
};

// Encodes one HEVC-coded HEIF image with libheif, with the given orientation recorded
// as transformation boxes.
void writeHeic(const std::filesystem::path& target, int width, int height, const std::function<RGBA(int, int)>& pixelAt,
    bool withAlpha, heif_orientation orientation = heif_orientation_normal);

// The absolute path of ffmpeg, as the program finds it.
std::string ffmpegPath();

// The RGB565 value of pixel (x, y) of frame `frame` of a raw animation image.
std::uint16_t rawPixel(const std::string& raw, int frame, int x, int y);

// Channels of an RGB565 value widened back to 8 bits (low bits zero).
RGB channelsOf(std::uint16_t value);

// Every channel within `tolerance` of the expected colour.
bool near(RGB actual, RGB expected, int tolerance);

} // namespace zt3::test
