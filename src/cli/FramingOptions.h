#pragma once

#include "conversion/Framing.h"

#include <string>
#include <vector>

namespace zt3 {

// The framing that command-line options ask for, each option at most once:
//   --scale nearest|smooth   --dither   --fit cover|contain   --background RRGGBB
//   --zoom Z (1 to 8)        --focus FX,FY (each 0 to 1)
// A value may also follow its option after "=" in the same element ("--zoom=2").
// Unnamed choices keep Framing's defaults. Anything else throws an AppError that names
// the option and what it takes; an element that is no option at all is an extra argument.
Framing parseFramingOptions(const std::vector<std::string>& options);

} // namespace zt3
