#pragma once

#include "DecodedSource.h"
#include "Framing.h"
#include "core/ScreenProfile.h"

#include <string>

namespace zt3 {

// The raw animation image (RGB565, high byte first, profile.byteCount() bytes) of a
// decoded source put on the screen as `framing` says. Each distinct picture is rendered
// once: composited over the background, cut, scaled and quantised here, without ffmpeg.
// Nearest-neighbour takes every screen pixel from the full-size picture; smooth scaling
// filters the working picture. A source decoded without the pictures that the framing's
// scaling reads cannot be framed so (std::logic_error).
std::string frameAnimation(const DecodedSource& decoded, const Framing& framing, const ScreenProfile& profile);

} // namespace zt3
