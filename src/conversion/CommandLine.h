#pragma once

#include "GIFInfo.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

// Runs the command-line form that `arguments` (element 0 is the program's path)
// asks for and returns its exit status, or nothing when the arguments ask for the
// window application.
std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// An orientation element: an optional single sign, then decimal digits only, with a
// value that fits a signed 64-bit integer.
std::optional<std::int64_t> parseOrientationNumber(std::string_view text);

// The shortest decimal text that reads back as `seconds`, always with a digit after the point.
std::string formatDuration(double seconds);

// "frames=N duration=D size=WxH", the sizes cut to whole numbers.
std::string prepareSummary(const GIFInfo& info);

} // namespace zt3
