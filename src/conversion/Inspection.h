#pragma once

#include "GIFInfo.h"
#include "MediaFormat.h"

#include <filesystem>

namespace zt3 {

// Measures a GIF or still picture without decoding its pixels.
GIFInfo inspectMedia(const std::filesystem::path& sourceURL);

struct InspectedMedia {
    GIFInfo info;
    MediaFormat format; // as recognised from the content
};

// inspectMedia, also telling which format the content was recognised as.
InspectedMedia inspectMediaAndFormat(const std::filesystem::path& sourceURL);

} // namespace zt3
