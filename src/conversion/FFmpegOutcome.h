#pragma once

#include "devicelink/ProcessRunner.h"

#include <chrono>

namespace zt3 {

inline constexpr const char* undecodableMessage = "无法解码这个文件：它可能已损坏，或使用了不支持的编码。";

// Turns how an ffmpeg run of a conversion ended into the user's message: a requested stop
// is ConversionCancelled, a run past `deadline` says so, a failure says the file cannot
// be decoded. ffmpeg's own words go to the log (Qt's message handler), never into the
// message. Returns normally for a run that exited with status 0.
void requireFFmpegSuccess(const ProcessResult& result, std::chrono::milliseconds deadline);

} // namespace zt3
