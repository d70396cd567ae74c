#pragma once

#include "conversion/Framing.h"
#include "conversion/PictureInfo.h"
#include "core/AppError.h"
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

// The exit status of a command line that cannot be run as written: an unknown option,
// too few or too many arguments.
inline constexpr int usageStatus = 2;

// Runs the command-line form that `arguments` (element 0 is the program's path)
// asks for and returns its exit status, or nothing when the arguments name no form
// (the window application or --help and --version). A line of the wrong shape ends with
// its usage error and usageStatus before anything is read.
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

// What the arguments ask for, nothing when element 1 names no command form. A line of
// the wrong shape (see isUsageError), a bad orientation element (checked first) or a bad
// layout element throws its AppError. Reads no file.
std::optional<CommandRequest> parseCommandLine(const std::vector<std::string>& arguments);

// Whether an AppError of this kind says that the command line itself is written wrongly,
// rather than that one of its values is refused.
bool isUsageError(ErrorKind kind);

// Writes the line that refuses a command line for `error` to `err` and returns the exit
// status: usageStatus for a usage error, 1 for a refused value or any other failure.
int refuseArguments(const std::exception& error, std::ostream& err);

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
