#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace zt3 {

struct InspectedMedia;

// What is missing from a source whose data ends early or whose images could not all be
// read. Such a file is still converted from what there is, as ffmpeg decodes it; the
// user is told what is missing (sourceDamageText).
struct SourceDamage {
    enum class Kind {
        rowsMissing,   // a picture whose data ends early: only `rowsPercent` of its rows have data
        dataEndsEarly, // the same where the rows cannot be told apart (a progressive JPEG)
        gifBreaksOff,  // a GIF that breaks off before its trailer, with `readableImages` whole
    };
    Kind kind = Kind::dataEndsEarly;
    int rowsPercent = 0; // the rows with data, in whole percent rounded down
    std::int64_t readableImages = 0;

    friend bool operator==(const SourceDamage&, const SourceDamage&) = default;
};

// Whether the measured source open as `fd` lacks data: a JPEG or a still PNG is read for
// it (missingJpegData, missingPngData), a GIF is judged by its inspection. Nothing for a
// whole file, for other formats, and once `stop` is set. Reads without moving the
// file's position; a read error is a platform error.
std::optional<SourceDamage> findSourceDamage(int fd, const InspectedMedia& media, const std::atomic<bool>& stop);

} // namespace zt3
