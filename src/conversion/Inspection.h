#pragma once

#include "AnimatedPng.h"
#include "PictureInfo.h"
#include "MediaFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zt3 {

// Measures a GIF, an animated PNG or a still picture without decoding its pixels. The size
// is the upright one: a picture whose EXIF records a quarter turn (recordedOrientation)
// has its stored sides swapped, as it is shown and converted.
PictureInfo inspectMedia(const std::filesystem::path& sourceURL);

struct InspectedMedia {
    PictureInfo info;
    MediaFormat format; // as recognised from the content
    // A GIF's delay of each image in file order, hundredths as the file gives them
    // (nothing without a graphic control extension); empty for other formats.
    std::vector<std::optional<std::uint16_t>> gifDelays;
    // A GIF that ends or breaks before its trailer: gifDelays holds the images complete
    // before that point, and whatever came after them is lost.
    bool gifBreaksOff = false;
    // An animated PNG's frames, how long players show each, in microseconds; empty otherwise.
    std::vector<std::int64_t> pngShownDelays {};
    // For a PNG whose animation is broken, what is wrong; it is measured as its still.
    PngAnimationProblem brokenAnimation = PngAnimationProblem::none;
};

// inspectMedia, also telling which format the content was recognised as.
InspectedMedia inspectMediaAndFormat(const std::filesystem::path& sourceURL);

// The same for a regular file opened already (openRegularFile), read through `fd` only,
// so that what is measured is the very file that is later decoded through it.
InspectedMedia inspectOpenedMedia(int fd);

} // namespace zt3
