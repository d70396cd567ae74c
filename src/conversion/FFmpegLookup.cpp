/*
 * Builds an ordered list of places to look for ffmpeg, the fixed install locations first and then
 * the PATH, and returns the first that is executable.
 */
#include "FFmpegLookup.h"

#include <cstdlib>

namespace zt3 {

const std::vector<std::string>& ffmpegCandidates()
{
    static const std::vector<std::string> candidates {
        "/opt/homebrew/bin/ffmpeg",
        "/usr/local/bin/ffmpeg",
        "/usr/bin/ffmpeg",
    };
    return candidates;
}

std::vector<std::string> ffmpegSearchList()
{
    const char* searchPath = std::getenv("PATH");
    // An unset PATH is passed on as an empty string rather than null.
    return candidatesThenSearchPath(ffmpegCandidates(), "ffmpeg", searchPath ? searchPath : "");
}

std::optional<std::string> ffmpegPath()
{
    return firstExecutable(ffmpegSearchList());
}

} // namespace zt3
