#pragma once

#include <string>
#include <system_error>

namespace zt3 {

// A failure of the operating system, passed on with its own description and the
// path it concerns: what() reads "<path>: <strerror text>".
[[noreturn]] inline void throwPlatformError(int errorNumber, const std::string& path)
{
    throw std::system_error(errorNumber, std::generic_category(), path);
}

} // namespace zt3
