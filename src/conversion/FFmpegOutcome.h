#pragma once

#include "ConversionLimits.h"
#include "core/ProcessRunner.h"

namespace zt3 {

// The runner's options for an ffmpeg run of a conversion within `limits`.
void limitRun(ProcessOptions& options, const ConversionLimits& limits);

// Turns how an ffmpeg run of a conversion ended into an error, worded by what ended it: a
// requested stop is ConversionCancelled; its processor time used up is
// ErrorKind::conversionTooCostly, no progress ErrorKind::conversionStalled, the time on
// the clock passed ErrorKind::conversionTimedOut, each naming its limit of `limits`; a
// failure is ErrorKind::undecodableFile. ffmpeg's own words are its details, never in
// its sentence. Returns normally for a run that exited with status 0.
void requireFFmpegSuccess(const ProcessResult& result, const ConversionLimits& limits);

} // namespace zt3
