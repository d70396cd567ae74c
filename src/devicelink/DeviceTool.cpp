#include "DeviceTool.h"

#include "core/ScreenProfile.h"

#include <cstdlib>

namespace zt3 {

std::vector<std::string> deviceReportArguments(const std::string& scriptPath)
{
    return { "-B", scriptPath, "info-json" };
}

std::vector<std::string> animationWriteArguments(const std::string& scriptPath, const std::string& port,
    const std::string& imagePath, const std::string& backupPath, std::optional<std::int64_t> frameIntervalMs)
{
    std::vector<std::string> arguments { "-B", scriptPath, "--port", port, "animation-write", imagePath, "--layout",
        std::string(ScreenProfile::st7735_096.identifier), "--layout-backup", backupPath, "--no-verify", "--yes" };
    if (frameIntervalMs) {
        arguments.push_back("--frame-interval-ms");
        arguments.push_back(std::to_string(*frameIntervalMs));
    }
    return arguments;
}

ProcessResult runDeviceReport(const std::string& pythonPath, const std::string& scriptPath)
{
    return runProcess(pythonPath, deviceReportArguments(scriptPath));
}

ProcessResult runAnimationWrite(const std::string& pythonPath, const std::string& scriptPath,
    const std::string& port, const std::string& imagePath, const std::string& backupPath,
    std::optional<std::int64_t> frameIntervalMs, const OutputCallback& onOutput)
{
    return runProcess(pythonPath, animationWriteArguments(scriptPath, port, imagePath, backupPath, frameIntervalMs),
        std::nullopt, onOutput);
}

namespace {
    constexpr std::string_view progressLabel = "Programming animation:";

    bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}

std::optional<double> lastProgressPercent(std::string_view text)
{
    // A report is the label, white space, digits and "%". Reports cannot overlap, so the last
    // one is the one whose "%" comes last. Walking back from each "%" over its digits and its
    // white space visits every byte at most once, so a miss costs no more than a forward scan
    // and a hit near the end of a long text costs only the tail.
    for (std::size_t end = text.size(); end > 0;) {
        const std::size_t percent = text.rfind('%', end - 1);
        if (percent == std::string_view::npos)
            return std::nullopt;
        std::size_t digitsBegin = percent;
        while (digitsBegin > 0 && isDigit(text[digitsBegin - 1]))
            --digitsBegin;
        std::size_t spaceBegin = digitsBegin;
        while (spaceBegin > 0 && isSpace(text[spaceBegin - 1]))
            --spaceBegin;
        if (digitsBegin < percent && spaceBegin < digitsBegin
            && text.substr(0, spaceBegin).ends_with(progressLabel)) {
            // Digits only, so strtod reads them all; a number too large for a double reads as infinity.
            const std::string digits(text.substr(digitsBegin, percent - digitsBegin));
            return std::strtod(digits.c_str(), nullptr);
        }
        // Anything matching before this "%" ends before the digits and white space just walked over.
        end = spaceBegin;
    }
    return std::nullopt;
}

} // namespace zt3
