#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zt3 {

// Refuses a window command line written wrongly: writes its usage error to `err` and
// returns usageStatus; nothing for a line the window takes. The window takes one FILE at
// most (any argument that does not start with "-"), beside the toolkit's own options that
// Qt takes out of the line itself ("-platform NAME", "-style NAME", "-reverse", …, with
// one dash or two). Any other option is unknown; --help, -h, --version, --transform and
// --prepare anywhere but first are out of place.
std::optional<int> refuseWindowArguments(const std::vector<std::string>& arguments, std::ostream& err);

} // namespace zt3
