#pragma once

#include <exception>
#include <string>

namespace zt3 {

// One line, in the user's words, for any failure: an AppError's own message; a platform
// failure as what happened to which path ("磁盘空间不足：/path"), for the failures a
// user can act on, or the system's number otherwise. Line breaks become spaces.
std::string describeFailure(const std::exception& error);

} // namespace zt3
