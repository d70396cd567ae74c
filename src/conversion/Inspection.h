#pragma once

#include "GIFInfo.h"
#include "MediaFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {

// Measures a GIF, an animated PNG or a still picture without decoding its pixels.
GIFInfo inspectMedia(const std::filesystem::path& sourceURL);

struct InspectedMedia {
    GIFInfo info;
    MediaFormat format; // as recognised from the content
    // A GIF's delay of each image in file order, hundredths as the file gives them
    // (nothing without a graphic control extension); empty for other formats.
    std::vector<std::optional<std::uint16_t>> gifDelays;
    // An animated PNG's frames, how long players show each, in microseconds; empty otherwise.
    std::vector<std::int64_t> pngShownDelays;
    // For a PNG whose animation is broken, what is wrong; it is measured as its still.
    std::string brokenAnimation;
};

// inspectMedia, also telling which format the content was recognised as.
InspectedMedia inspectMediaAndFormat(const std::filesystem::path& sourceURL);

} // namespace zt3
