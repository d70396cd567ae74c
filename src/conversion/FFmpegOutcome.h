#pragma once

#include "core/ProcessRunner.h"

#include <chrono>

namespace zt3 {

// Turns how an ffmpeg run of a conversion ended into an error: a requested stop is
// ConversionCancelled, a run past `deadline` is ErrorKind::conversionTimedOut, a failure
// is ErrorKind::undecodableFile. ffmpeg's own words are its details, never in its
// sentence. Returns normally for a run that exited with status 0.
void requireFFmpegSuccess(const ProcessResult& result, std::chrono::milliseconds deadline);

} // namespace zt3
