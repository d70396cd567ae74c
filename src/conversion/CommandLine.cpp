/*
 * Serves the two command-line forms: runCommandLine checks the argument count and the option in
 * element 1, and report runs runTransform or runPrepare, printing its one summary line to `out`
 * with status 0, or the exception's text to `err` with status 1. Any other arguments return
 * nothing, so the window application starts.
 */
#include "CommandLine.h"

#include "core/AppError.h"
#include "core/OrientationCompensation.h"
#include "Preparation.h"
#include "core/ScreenProfile.h"
#include "Transform.h"
#include "devicelink/Discovery.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>

namespace zt3 {

namespace {
    constexpr std::string_view transformOption = "--transform";
    constexpr std::string_view prepareOption = "--prepare";

    // The optional sixth element names the layout; only the exact identifier is accepted.
    ScreenProfile layoutFrom(const std::vector<std::string>& arguments)
    {
        // A sixth element must be a known identifier; with or without it, the layout used is
        // st7735_096.
        if (arguments.size() == 6 && !ScreenProfile::fromIdentifier(arguments[5]))
            throw AppError("未知屏幕布局。");
        return ScreenProfile::st7735_096;
    }

    std::string runTransform(const std::vector<std::string>& arguments)
    {
        // Text that does not parse and a number orientationFromNumber rejects end in the same
        // error.
        const auto number = parseOrientationNumber(arguments[4]);
        const auto orientation = number ? orientationFromNumber(*number) : std::nullopt;
        if (!orientation)
            throw AppError("方向编号必须是 0、1、2 或 3。");
        const auto profile = layoutFrom(arguments);
        // Element 2 is the source and element 3 the destination.
        transformRGB565(arguments[2], arguments[3], *orientation, profile);
        return "orientation=" + std::to_string(zt3::number(*orientation)) + " layout=" + std::string(profile.identifier)
            + " bytes=" + std::to_string(profile.byteCount());
    }

    // ffmpeg reads a relative name that looks like an option or a protocol ("-x.gif",
    // "http:a.gif") as one; an absolute path is always a file.
    std::filesystem::path absolutePath(const std::string& text)
    {
        const std::filesystem::path path(text);
        return path.is_absolute() ? path : std::filesystem::current_path() / path;
    }

    std::string runPrepare(const std::vector<std::string>& arguments)
    {
        const auto profile = layoutFrom(arguments);
        // The window's own lookup; when nothing passes, the first candidate's launch
        // error tells the user what is missing.
        const auto ffmpeg = ffmpegPath().value_or(ffmpegCandidates().front());
        const auto info = prepareMediaFiles(
            absolutePath(arguments[2]), absolutePath(arguments[3]), absolutePath(arguments[4]), ffmpeg, profile);
        return prepareSummary(info);
    }

    template <typename Step>
    int report(Step step, std::ostream& out, std::ostream& err)
    {
        // Any std::exception, AppError included, becomes status 1; both streams are flushed so the
        // line is out before the process exits.
        try {
            const std::string line = step();
            out << line << '\n' << std::flush;
            return 0;
        } catch (const std::exception& error) {
            err << "error: " << error.what() << '\n' << std::flush;
            return 1;
        }
    }
}

std::optional<std::int64_t> parseOrientationNumber(std::string_view text)
{
    bool negative = false;
    // A lone sign leaves nothing to parse and is rejected below.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Parsed with its sign, so that the most negative value still fits.
    std::string digits(negative ? "-" : "");
    digits.append(text);
    std::int64_t value = 0;
    // A value beyond 64 bits, such as 9223372036854775808, gives result_out_of_range and nothing.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string formatDuration(double seconds)
{
    // Fixed notation of the largest double has 309 digits before the point, which fits; on an
    // error the result is empty.
    char text[512];
    const auto [end, error] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    std::string result(text, error == std::errc() ? end : text);
    // Integral values get the point added: 2.0 prints "2", then "2.0"; infinities and NaN are left
    // as to_chars wrote them.
    if (std::isfinite(seconds) && result.find('.') == std::string::npos)
        result += ".0";
    return result;
}

std::string prepareSummary(const GIFInfo& info)
{
    // Truncation is toward zero: 159.9 becomes 159.
    const auto whole = [](double value) { return std::to_string(static_cast<std::int64_t>(std::trunc(value))); };
    return "frames=" + std::to_string(info.frameCount) + " duration=" + formatDuration(info.duration)
        + " size=" + whole(info.size.width) + "x" + whole(info.size.height);
}

std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Program, option and three values, plus an optional layout.
    if (arguments.size() != 5 && arguments.size() != 6)
        return std::nullopt;
    if (arguments[1] == transformOption)
        return report([&] { return runTransform(arguments); }, out, err);
    if (arguments[1] == prepareOption)
        return report([&] { return runPrepare(arguments); }, out, err);
    return std::nullopt;
}

} // namespace zt3
