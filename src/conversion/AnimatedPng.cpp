/*
 * Reads a PNG's chunk headers one at a time and collects what they say about its animation in one
 * Walk: visit routes each chunk by type to frameControl or sequenced, which record delays,
 * sequence numbers and the first contradiction found, and the walk stops at the end chunk or at
 * that first problem. readPngAnimation then sorts the result into still, animated or broken,
 * checking the end chunk, the last frame's data and the frame count in that order.
 */
#include "AnimatedPng.h"

#include "core/FileIO.h"
#include "core/OpenedFile.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace zt3 {

namespace {
    constexpr std::int64_t microsecondsPerSecond = 1'000'000;

    std::uint32_t bigEndian32(const unsigned char* bytes)
    {
        return std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16 | std::uint32_t { bytes[2] } << 8
            | bytes[3];
    }

    std::uint16_t bigEndian16(const unsigned char* bytes)
    {
        // Each byte is promoted to int before the shift, so the high byte is not lost.
        return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    }

    // State carried from chunk to chunk; any problem stops the walk at the chunk that caused it.
    struct Walk {
        std::uint32_t canvasWidth = 0, canvasHeight = 0;
        std::optional<std::uint32_t> declaredFrames;
        bool seenImageData = false;
        bool frameHasData = true; // the frame last announced by an fcTL has its data
        // fcTL and fdAT chunks share this one count, which starts at 0.
        std::uint32_t nextSequence = 0;
        std::vector<std::int64_t> delays;
        PngAnimationProblem problem = PngAnimationProblem::none;
    };

    // One frame control chunk: sequence, width, height, x, y, delay numerator and
    // denominator, dispose and blend operations.
    void frameControl(const unsigned char* data, Walk& walk)
    {
        const std::uint32_t width = bigEndian32(data + 4), height = bigEndian32(data + 8);
        const std::uint32_t x = bigEndian32(data + 12), y = bigEndian32(data + 16);
        // Each bound is tested as a subtraction after checking that x or y is within the canvas,
        // so no unsigned sum wraps: canvas 100, x 90, width 20 gives 20 <= 10, so the frame is
        // outside.
        const bool inside = width > 0 && height > 0 && x <= walk.canvasWidth && width <= walk.canvasWidth - x
            && y <= walk.canvasHeight && height <= walk.canvasHeight - y;
        const bool coversCanvas = x == 0 && y == 0 && width == walk.canvasWidth && height == walk.canvasHeight;
        // An empty delay list means this is the first fcTL; dispose values above 2 and blend
        // values above 1 are rejected along with the area.
        if (!inside || (walk.delays.empty() && !coversCanvas) || data[24] > 2 || data[25] > 1)
            walk.problem = PngAnimationProblem::frameArea;
        // The previous fcTL never got an IDAT or fdAT before this one; this overrides a frameArea
        // problem set just above.
        if (!walk.frameHasData)
            walk.problem = PngAnimationProblem::frameData;
        const std::int64_t numerator = bigEndian16(data + 20);
        const std::int64_t denominator = bigEndian16(data + 22) == 0 ? 100 : bigEndian16(data + 22);
        // Rounded to the nearest microsecond: a delay of 1/3 gives (1'000'000 + 1) / 3 = 333'333.
        walk.delays.push_back((numerator * microsecondsPerSecond + denominator / 2) / denominator);
        // Its data is still to come: the image data when the first frame is the default
        // image, fdAT chunks otherwise.
        walk.frameHasData = false;
    }

    bool sequenced(const unsigned char* data, Walk& walk)
    {
        // The expected number advances even on a mismatch, but the walk then ends.
        if (bigEndian32(data) != walk.nextSequence++) {
            walk.problem = PngAnimationProblem::sequence;
            return false;
        }
        return true;
    }

    // Handles one chunk; false once the walk is over.
    bool visit(std::string_view type, const std::string& data, std::uint32_t length, Walk& walk)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        // `length` is the number of bytes actually read, so a chunk too short for its type falls
        // through and is ignored.
        if (type == "IHDR" && length >= 8) {
            walk.canvasWidth = bigEndian32(bytes);
            walk.canvasHeight = bigEndian32(bytes + 4);
        } else if (type == "acTL" && length >= 8) {
            if (walk.seenImageData)
                walk.problem = PngAnimationProblem::controlOrder;
            walk.declaredFrames = bigEndian32(bytes);
        } else if (type == "fcTL" && length >= 26 && walk.declaredFrames) {
            if (sequenced(bytes, walk))
                frameControl(bytes, walk);
        } else if (type == "fdAT" && length >= 4 && walk.declaredFrames) {
            if (sequenced(bytes, walk))
                walk.frameHasData = true;
        } else if (type == "IDAT") {
            walk.seenImageData = true;
            // Exactly one fcTL before the image data means the default image is frame 0; an IDAT
            // before any fcTL leaves the default image out of the animation.
            if (walk.delays.size() == 1)
                walk.frameHasData = true; // the default image is the first frame
        } else if (type == "IEND") {
            return false;
        }
        return walk.problem == PngAnimationProblem::none;
    }
}

std::int64_t shownDelayMicroseconds(std::int64_t stored)
{
    // A stored 10'000 or less, including 0, shows as 100'000; 20'000 is kept.
    return stored <= 10'000 ? 100'000 : stored;
}

PngAnimation readPngAnimation(int fd)
{
    const auto readAt = [fd](std::uint64_t offset, std::size_t count) {
        return readFileAt(fd, offset, count, descriptorPath(fd));
    };
    // Without the eight-byte PNG signature the result is a still with no delays.
    if (!readAt(0, 8).starts_with("\x89PNG\r\n\x1a\n"))
        return {};
    Walk walk;
    bool ended = false;
    for (std::uint64_t offset = 8;;) {
        const std::string header = readAt(offset, 8);
        // A short header means the file ended without an end chunk; `ended` stays false.
        if (header.size() < 8)
            break;
        const std::uint32_t length = bigEndian32(reinterpret_cast<const unsigned char*>(header.data()));
        const std::string_view type(header.data() + 4, 4);
        // 26 bytes is the whole fcTL body; reading fewer from a cut file makes visit skip the
        // chunk.
        const std::string data = readAt(offset + 8, std::min<std::uint32_t>(length, 26));
        if (!visit(type, data, static_cast<std::uint32_t>(data.size()), walk)) {
            // A walk stopped by a problem leaves `ended` false, but the problem already set keeps
            // it from being reported as cut.
            ended = type == "IEND";
            break;
        }
        // 12 covers the length, type and CRC fields; the sum is 64-bit so a huge length cannot
        // wrap the offset.
        offset += 12 + std::uint64_t { length };
    }

    PngAnimation animation;
    // Without an acTL every problem path was unreachable, so the picture is a still.
    if (!walk.declaredFrames)
        return animation;
    if (walk.problem == PngAnimationProblem::none && !ended)
        walk.problem = PngAnimationProblem::cut;
    if (walk.problem == PngAnimationProblem::none && !walk.frameHasData)
        walk.problem = PngAnimationProblem::frameData;
    if (walk.problem == PngAnimationProblem::none && walk.delays.size() != *walk.declaredFrames)
        walk.problem = PngAnimationProblem::frameCount;
    if (walk.problem != PngAnimationProblem::none) {
        animation.kind = PngAnimation::Kind::broken;
        animation.problem = walk.problem;
    } else if (walk.delays.size() > 1) {
        animation.kind = PngAnimation::Kind::animated;
        animation.delaysMicroseconds = std::move(walk.delays);
    }
    return animation;
}

} // namespace zt3
