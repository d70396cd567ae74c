#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zt3 {

// "--help" (or "-h") or "--version" as the first argument: prints the usage or the version to `out`
// and returns the exit status (0, or 1 when `out` could not be written). Nothing for every
// other command line. Neither needs a display.
std::optional<int> runHelpOrVersion(const std::vector<std::string>& arguments, std::ostream& out);

} // namespace zt3
