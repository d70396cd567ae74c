#pragma once

#include "GIFInfo.h"

#include <filesystem>

namespace zt3 {

// Measures a GIF or still picture without decoding its pixels.
GIFInfo inspectMedia(const std::filesystem::path& sourceURL);

} // namespace zt3
