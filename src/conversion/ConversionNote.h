#pragma once

#include "AnimatedPng.h"
#include "SourceDamage.h"
#include "core/AppError.h"

#include <optional>
#include <vector>

namespace zt3 {

// Something a conversion did other than the file asked, for the log, or what it found
// missing from the file, which the user is also told of; the texts module words it
// (conversionNoteText).
struct ConversionNote {
    enum class Kind {
        brokenAnimatedPng,      // its chunks contradict each other, as `problem` says
        undecodableAnimatedPng, // ffmpeg could not play it; `reason` is its error
        damagedSource,          // the file lacks data, as `damage` says
    };
    Kind kind = Kind::brokenAnimatedPng;
    PngAnimationProblem problem = PngAnimationProblem::none;
    SourceDamage damage {}; // only for damagedSource
    ErrorKind reasonKind {}; // with `reason`, only for undecodableAnimatedPng
    ErrorData reason {};
};

// What the notes say is missing from the source, if anything.
inline std::optional<SourceDamage> sourceDamageIn(const std::vector<ConversionNote>& notes)
{
    for (const auto& note : notes)
        if (note.kind == ConversionNote::Kind::damagedSource)
            return note.damage;
    return std::nullopt;
}

} // namespace zt3
