#pragma once

#include "ConversionLimits.h"
#include "ConversionNote.h"
#include "MediaFormat.h"
#include "PictureInfo.h"
#include "RGBAPicture.h"
#include "SharpPictures.h"
#include "core/ScreenProfile.h"

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace zt3 {

class MeasuredSource;

// A source decoded once, ready to be framed any number of times without ffmpeg.
struct DecodedSource {
    // As inspection found it, with `duration` the sampling period (3.6 for a still).
    PictureInfo info;
    // As the content was recognised; an animation that is not a GIF is an animated PNG.
    MediaFormat format = MediaFormat::other;
    // The images that the screen frames show, each once and in file order, upright, at
    // their full size: what nearest-neighbour takes its pixels from. Empty when they were
    // not asked for.
    SharpPictures sharp;
    // The same images at a working size that leaves room for the largest zoom (see
    // workingSizeLimits), for smooth scaling. Empty when they were not asked for.
    std::vector<RGBAPicture> pictures;
    // For each of the profile's frames, the index of its picture.
    std::vector<std::size_t> pictureOfFrame;
    // What the conversion did differently from what the file asked, for the log (an
    // animation that could not be played, shown as its still), and what a damaged file
    // lacks (SourceDamageCheck), which the user is also told.
    std::vector<ConversionNote> notes;
};

// How large the working pictures get: at most the size whose largest screen-shaped
// rectangle gives every screen pixel its own picture pixel at the largest zoom, never
// larger than the source, and within a pixel budget shared by all the images.
struct WorkingSizeLimits {
    int coverWidth;               // the screen's size times the largest zoom
    int coverHeight;
    std::int64_t pixelsPerImage;  // for this many images
};
WorkingSizeLimits workingSizeLimits(std::size_t imageCount, const ScreenProfile& profile);

// Which pictures are decoded: the full-size ones that nearest-neighbour reads, the working
// ones that smooth scaling filters, or both, for any framing chosen later (the window's
// live adjustments). One kind alone spares a large photo the other's cost.
enum class PicturesFor { nearest, smooth, anyFraming };

// Decodes the images that the frames of the measured `source` show with one ffmpeg run,
// reading the very bytes that were measured through their descriptor. The intermediates go to
// memory or to `workFolder`, never in place of one of `outputs`, and are removed before
// it returns. Each run has the conversion's limits (conversionLimits, made of
// `allowances`) and is killed once `stop` is requested (ConversionCancelled). Meanwhile
// the file is read for missing data, which must also end by the deadline. Fails with inspection's errors, the launch error, the errors of
// an ffmpeg run (requireFFmpegSuccess), or the errors about decoded data of the wrong size or count.
DecodedSource decodeSource(const MeasuredSource& source, const std::string& ffmpegPath, const ScreenProfile& profile,
    const std::filesystem::path& workFolder, const std::vector<std::filesystem::path>& outputs,
    PicturesFor wanted = PicturesFor::anyFraming, std::stop_token stop = {},
    const ConversionAllowances& allowances = {});

// The same for the file at `source`, opened and measured first (MeasuredSource, which
// `stop` also leaves).
DecodedSource decodeSource(const std::filesystem::path& source, const std::string& ffmpegPath,
    const ScreenProfile& profile, const std::filesystem::path& workFolder,
    const std::vector<std::filesystem::path>& outputs, PicturesFor wanted = PicturesFor::anyFraming,
    std::stop_token stop = {});

} // namespace zt3
