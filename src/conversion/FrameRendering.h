#pragma once

#include "DecodedSource.h"
#include "Framing.h"
#include "core/ScreenProfile.h"

#include <string>

namespace zt3 {

// The raw animation image (RGB565, high byte first, profile.byteCount() bytes) of a
// decoded source put on the screen as `framing` says. Each distinct picture is rendered
// once. Opaque sources in the plain framing take ffmpeg's own screens, so the plain
// conversion stays what it always was; everything else is composited over the
// background, cut, scaled and quantised here, without ffmpeg. A source decoded without
// its working pictures can only be put in the plain framing (std::logic_error otherwise).
std::string frameAnimation(const DecodedSource& decoded, const Framing& framing, const ScreenProfile& profile);

} // namespace zt3
