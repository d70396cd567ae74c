#include "Transform.h"

#include "core/AppError.h"
#include "core/FileIO.h"
#include "core/OutputCommit.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zt3 {

namespace {
    constexpr std::size_t bytesPerPixel = 2;

    AppError lengthError(std::size_t expected, std::uintmax_t actual)
    {
        return AppError(ErrorKind::imageLength,
            { .numbers = { static_cast<std::int64_t>(expected), static_cast<std::int64_t>(actual) } });
    }

    // Copies one row with its pixels in reverse order. A pixel moves as its two bytes,
    // never decoded: eight at a time as 16-bit lanes where SSE2 is there, then one by one.
    void copyRowReversed(const char* source, char* destination, std::size_t width)
    {
        std::size_t x = 0;
#if defined(__SSE2__)
        constexpr std::size_t lanes = 16 / bytesPerPixel;
        for (; x + lanes <= width; x += lanes) {
            const auto* from = reinterpret_cast<const __m128i*>(source + (width - x - lanes) * bytesPerPixel);
            __m128i pixels = _mm_loadu_si128(from);
            pixels = _mm_shufflelo_epi16(pixels, _MM_SHUFFLE(0, 1, 2, 3));
            pixels = _mm_shufflehi_epi16(pixels, _MM_SHUFFLE(0, 1, 2, 3));
            pixels = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(1, 0, 3, 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x * bytesPerPixel), pixels);
        }
#endif
        for (; x < width; ++x)
            std::memcpy(destination + x * bytesPerPixel, source + (width - 1 - x) * bytesPerPixel, bytesPerPixel);
    }
}

void transformRGB565InMemory(const std::string& input, std::string& output, OrientationCompensation orientation,
    const ScreenProfile& profile)
{
    const auto byteCount = static_cast<std::size_t>(profile.byteCount());
    if (input.size() != byteCount)
        throw lengthError(byteCount, input.size());
    if (&input == &output) {
        // Pixels are always read from the unchanged input.
        const std::string copy = input;
        transformRGB565InMemory(copy, output, orientation, profile);
        return;
    }
    if (orientation == OrientationCompensation::normal) {
        output = input;
        return;
    }

    output.resize(byteCount);
    const auto width = static_cast<std::size_t>(profile.width);
    const auto height = static_cast<std::size_t>(profile.height);
    const std::size_t rowBytes = width * bytesPerPixel;
    const bool flipRows = orientation != OrientationCompensation::mirrorHorizontal;
    const bool reverseRows = orientation != OrientationCompensation::mirrorVertical;
    for (int frame = 0; frame < profile.frameCount; ++frame) {
        const char* source = input.data() + profile.pixelOffset(frame, 0, 0);
        char* destination = output.data() + profile.pixelOffset(frame, 0, 0);
        for (std::size_t y = 0; y < height; ++y) {
            const char* sourceRow = source + (flipRows ? height - 1 - y : y) * rowBytes;
            char* destinationRow = destination + y * rowBytes;
            if (reverseRows)
                copyRowReversed(sourceRow, destinationRow, width);
            else
                std::memcpy(destinationRow, sourceRow, rowBytes);
        }
    }
}

void transformRGB565(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
    OrientationCompensation orientation, const ScreenProfile& profile)
{
    // The input is read whole before anything is written, so input and output may be one
    // file. One byte beyond the image's size is enough to tell that a file is too long, and
    // nothing but a regular file is read, so a huge file or a device never fills memory.
    // The output is checked before any work; a failure leaves it as it was, and an empty
    // claimed output goes at once.
    OutputCommit commit({ outputURL });
    const auto byteCount = static_cast<std::size_t>(profile.byteCount());
    const std::string input = readFileHead(inputURL, byteCount + 1);
    if (input.size() > byteCount)
        throw lengthError(byteCount, std::filesystem::file_size(inputURL));
    std::string output;
    transformRGB565InMemory(input, output, orientation, profile);
    commit.stage(outputURL, output);
    commit.commit();
}

} // namespace zt3
