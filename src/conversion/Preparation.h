#pragma once

#include "ConversionNote.h"
#include "DecodedSource.h"
#include "Framing.h"
#include "PictureInfo.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <filesystem>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace zt3 {

// Converts a GIF or still picture into the raw animation image at `rawURL` and a
// preview GIF at `previewURL` that shows the gadget's own colours, through the ffmpeg
// program at `ffmpegPath`, decoding the source once. `orientedPreviews` asks for more
// preview GIFs of the same frames, each turned the way its orientation will be burnt.
//
// Every output is checked before any work (OutputCommit): a missing folder or a
// read-only file is refused at once. The outputs replace what was at their paths all
// together, or, on any failure, none does and nothing made is left behind. The source is
// opened once; what inspection measured is what ffmpeg decodes. Every ffmpeg run ends
// within limits scaled to the source (conversionLimits). Once `stop` is requested the
// running ffmpeg is killed at once and ConversionCancelled is thrown; the default token
// never stops.
PictureInfo prepareMediaFiles(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews = {},
    std::stop_token stop = {});

struct PreparedMedia {
    PictureInfo info;
    std::vector<ConversionNote> notes; // for the log, see DecodedSource::notes
};

// prepareMediaFiles with the picture put on the screen as `framing` says, with the same
// guarantees: outputs all or none, the measured file decoded, limits and `stop`.
PreparedMedia prepareFramedMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const Framing& framing,
    std::stop_token stop = {});

// prepareFramedMedia that hands back the decoded source, for framings chosen later
// (`wanted` says whether it keeps the working pictures).
DecodedSource prepareKeptMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews, const Framing& framing,
    PicturesFor wanted, std::stop_token stop = {});

// The same with the framing chosen once the source is decoded (from its size, say); the
// choice is kept in `chosen`. The limits are made of `allowances`.
DecodedSource prepareKeptMedia(const std::filesystem::path& sourceURL, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews,
    const std::function<Framing(const DecodedSource&)>& chooseFraming, Framing& chosen, PicturesFor wanted,
    std::stop_token stop = {}, const ConversionAllowances& allowances = {});

// Writes a raw animation image (RGB565, high byte first) to `rawURL`, checks its size,
// then its preview GIF and the turned ones; all of them replace their targets together,
// or none does (OutputCommit). This is what a conversion writes once its frames are
// made, and what a framing chosen later writes.
void writeAnimationFiles(const std::string& rgb565, const std::filesystem::path& rawURL,
    const std::filesystem::path& previewURL, const ScreenProfile& profile,
    const std::map<OrientationCompensation, std::filesystem::path>& orientedPreviews = {});

} // namespace zt3
