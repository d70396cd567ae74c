#pragma once

#include "AnimatedPng.h"
#include "core/AppError.h"

namespace zt3 {

// Something a conversion did other than the file asked, for the log; the texts module
// words it (conversionNoteText).
struct ConversionNote {
    enum class Kind {
        brokenAnimatedPng,      // its chunks contradict each other, as `problem` says
        undecodableAnimatedPng, // ffmpeg could not play it; `reason` is its error
    };
    Kind kind = Kind::brokenAnimatedPng;
    PngAnimationProblem problem = PngAnimationProblem::none;
    ErrorKind reasonKind {}; // with `reason`, only for undecodableAnimatedPng
    ErrorData reason {};
};

} // namespace zt3
