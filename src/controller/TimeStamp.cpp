/*
 * Formats a time point as a UTC stamp via gmtime_r and strftime; the 32-byte buffer holds the
 * 18-character result.
 */
#include "TimeStamp.h"

#include <ctime>

namespace zt3 {

std::string timeStamp(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

} // namespace zt3
