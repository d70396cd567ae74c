#pragma once

#include "core/ExecutableSearch.h"

#include <optional>
#include <string>
#include <vector>

namespace zt3 {

// Where ffmpeg is looked for. The callers look it up and hand the path to the conversion
// steps, because each reports a missing ffmpeg its own way.
const std::vector<std::string>& ffmpegCandidates();

// ffmpegCandidates(), then "ffmpeg" on the PATH as it is now (a snap, conda or ~/bin).
std::vector<std::string> ffmpegSearchList();

// The first of ffmpegSearchList() that passes isExecutableFile, looked up afresh.
std::optional<std::string> ffmpegPath();

} // namespace zt3
