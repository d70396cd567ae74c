#pragma once

#include "conversion/Framing.h"
#include "conversion/PictureInfo.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zt3 {

// Runs the command-line form that `arguments` (element 0 is the program's path)
// asks for and returns its exit status, or nothing when the arguments ask for the
// window application.
// While it runs, Qt's messages go to the system log, never to `err`.
std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

struct TransformRequest {
    std::filesystem::path input;
    std::filesystem::path output;
    OrientationCompensation orientation;
    ScreenProfile profile;
};

struct PrepareRequest {
    std::filesystem::path source; // all three absolute
    std::filesystem::path raw;
    std::filesystem::path preview;
    ScreenProfile profile;
    Framing framing; // from the options after the positional elements
};

using CommandRequest = std::variant<TransformRequest, PrepareRequest>;

// What the arguments ask for, nothing for the window application. A bad orientation
// element (checked first) or layout element throws its AppError. Reads no file.
std::optional<CommandRequest> parseCommandLine(const std::vector<std::string>& arguments);

// Throws an AppError unless source, raw and preview are three different files (see
// namesSameFile): writing one over another would destroy the source or the result.
void requireDistinctPrepareFiles(const PrepareRequest& request);

// An orientation element: an optional single sign, then decimal digits only, with a
// value that fits a signed 64-bit integer.
std::optional<std::int64_t> parseOrientationNumber(std::string_view text);

// The shortest decimal text that reads back as `seconds`, always with a digit after the point.
std::string formatDuration(double seconds);

// "frames=N duration=D size=WxH", the sizes cut to whole numbers.
std::string prepareSummary(const PictureInfo& info);

} // namespace zt3
