#pragma once

#include "conversion/Framing.h"

#include <string>
#include <vector>

namespace zt3 {

// The framing that command-line options ask for, each option at most once:
//   --scale nearest|smooth   --dither   --fit cover|contain   --background RRGGBB
//   --zoom Z (1 to 8)        --focus FX,FY (each 0 to 1)
// Unnamed choices keep Framing's defaults. Anything else throws an AppError that names
// the option and what it takes.
Framing parseFramingOptions(const std::vector<std::string>& options);

} // namespace zt3
