// Feeds arbitrary argument lists (the input split at zero bytes) to the command line's
// argument handling: which form is asked for, the orientation and layout elements, and
// the check that --prepare's three files differ, and --prepare's framing options. Nothing
// is converted or written.
#include "cli/CommandLine.h"
#include "core/AppError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
bool isOption(const std::string& element)
{
    return element.rfind("--", 0) == 0;
}

// --transform takes 5 or 6 elements; --prepare its paths, an optional layout that is no
// option, then options only.
bool asksForCommand(const std::vector<std::string>& arguments)
{
    if (arguments[1] == "--transform")
        return arguments.size() == 5 || arguments.size() == 6;
    if (arguments[1] != "--prepare" || arguments.size() < 5)
        return false;
    const std::size_t options = arguments.size() > 5 && !isOption(arguments[5]) ? 6 : 5;
    return options >= arguments.size() || isOption(arguments[options]);
}

// The errors of a refused framing option.
bool framingError(zt3::ErrorKind kind)
{
    using zt3::ErrorKind;
    switch (kind) {
    case ErrorKind::unknownOption:
    case ErrorKind::repeatedOption:
    case ErrorKind::missingOptionValue:
    case ErrorKind::badScaleValue:
    case ErrorKind::badFitValue:
    case ErrorKind::badBackgroundValue:
    case ErrorKind::badZoomValue:
    case ErrorKind::badFocusValue:
        return true;
    default:
        return false;
    }
}

void checkPrepare(const zt3::PrepareRequest& request)
{
    if (!request.source.is_absolute() || !request.raw.is_absolute() || !request.preview.is_absolute())
        std::abort();
    try {
        zt3::requireDistinctPrepareFiles(request);
    } catch (const zt3::AppError&) {
        return;
    }
    // Accepted: no two of the paths may be spelt the same.
    if (request.source == request.raw || request.source == request.preview || request.raw == request.preview)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1, "zt3tool");
    arguments.emplace_back();
    for (std::size_t index = 0; index < size && arguments.size() < 9; ++index) {
        if (data[index] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[index]));
    }
    try {
        const auto request = zt3::parseCommandLine(arguments);
        if (request.has_value() != asksForCommand(arguments))
            std::abort();
        if (const auto* transform = request ? std::get_if<zt3::TransformRequest>(&*request) : nullptr) {
            const auto number = zt3::parseOrientationNumber(arguments[4]);
            if (!number || *number != zt3::number(transform->orientation))
                std::abort();
        }
        if (const auto* prepare = request ? std::get_if<zt3::PrepareRequest>(&*request) : nullptr)
            checkPrepare(*prepare);
    } catch (const zt3::AppError& error) {
        // Only the argument errors, and only for a command form.
        const bool argumentError = error.kind() == zt3::ErrorKind::badOrientationNumber
            || error.kind() == zt3::ErrorKind::unknownLayout
            || (arguments[1] == "--prepare" && framingError(error.kind()));
        if (!asksForCommand(arguments) || !argumentError)
            std::abort();
    }
    return 0;
}
