#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zt3 {

// Runs the command-line form that `arguments` (element 0 is the program's path)
// asks for and returns its exit status, or nothing when the arguments ask for the
// window application.
std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace zt3
