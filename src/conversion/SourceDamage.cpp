/*
 * Chooses how a measured source is checked for missing data: a GIF by its inspection's flag and
 * delays, a JPEG or PNG by its first bytes, each then read by that format's own check.
 */
#include "SourceDamage.h"

#include "Inspection.h"
#include "JpegDataEnd.h"
#include "JpegFrameHeader.h"
#include "PngChunks.h"
#include "PngDataEnd.h"
#include "core/FileIO.h"

namespace zt3 {

std::optional<SourceDamage> findSourceDamage(int fd, const InspectedMedia& media, const std::atomic<bool>& stop)
{
    if (media.format == MediaFormat::gif) {
        if (!media.gifBreaksOff)
            return std::nullopt;
        // The number of delays the inspection recorded is taken as the number of whole images.
        return SourceDamage { .kind = SourceDamage::Kind::gifBreaksOff,
            .readableImages = static_cast<std::int64_t>(media.gifDelays.size()) };
    }
    const std::string head = readFileAt(fd, 0, 8, "");
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    if (isJpegSignature(bytes))
        return missingJpegData(fd, stop);
    if (isPngSignature(bytes))
        return missingPngData(fd, stop);
    return std::nullopt;
}

} // namespace zt3
