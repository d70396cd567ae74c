#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zt3 {

// Reads one environment variable: its value, or null when it is not set (std::getenv).
using EnvironmentLookup = std::function<const char*(const char*)>;

// Whether anything names a place for the window: QT_QPA_PLATFORM, DISPLAY or
// WAYLAND_DISPLAY set and not empty, or Qt's own "-platform NAME" among the arguments.
bool displayNamed(const EnvironmentLookup& variable, const std::vector<std::string>& arguments);

// When nothing names a display, writes the one line that says so to `err` and returns
// exit status 1; nothing otherwise.
std::optional<int> refuseWindowWithoutDisplay(
    const EnvironmentLookup& variable, const std::vector<std::string>& arguments, std::ostream& err);

// A display that is named but cannot be reached makes Qt abort (a core dump) while the
// application object is made. Until the next application object has its platform up, that
// failure writes the same line to standard error and ends the process with status 1.
// Until the application object is made, Qt's other messages go to the system log, so that
// the line stands alone and Qt's notes on its own start (an unset XDG_RUNTIME_DIR, say)
// never reach standard error. From then on Qt's messages go where they went before.
void endCleanlyWhenTheDisplayFails();

} // namespace zt3
