/*
 * Builds the device tool's command lines and reads the progress it prints while writing. Both
 * argument builders start with "-B" and the script path. runDeviceReport runs the report with a
 * timeout and caps how much output is kept. ProgressReader is a state machine that moves through
 * the label, white space, digits and "%" one byte at a time. It keeps its state between feed
 * calls, so a report split across pieces is still found; lastProgressPercent feeds one fresh
 * reader once.
 */
#include "DeviceTool.h"

#include "core/ScreenProfile.h"

#include <algorithm>

namespace zt3 {

std::vector<std::string> deviceReportArguments(const std::string& scriptPath)
{
    return { "-B", scriptPath, "info-json" };
}

std::vector<std::string> animationWriteArguments(const std::string& scriptPath, const std::string& port,
    const std::string& imagePath, const std::string& backupPath, std::optional<std::int64_t> frameIntervalMs,
    WriteCheck check)
{
    // The layout is always the st7735_096 profile's identifier, and the port comes before the
    // subcommand.
    std::vector<std::string> arguments { "-B", scriptPath, "--port", port, "animation-write", imagePath, "--layout",
        std::string(ScreenProfile::st7735_096.identifier), "--layout-backup", backupPath };
    if (check == WriteCheck::fast)
        arguments.push_back("--no-verify");
    arguments.push_back("--yes");
    // Without an interval the flag is left out entirely, not passed empty.
    if (frameIntervalMs) {
        arguments.push_back("--frame-interval-ms");
        arguments.push_back(std::to_string(*frameIntervalMs));
    }
    return arguments;
}

ProcessResult runDeviceReport(const std::string& pythonPath, const std::string& scriptPath,
    std::chrono::milliseconds timeout)
{
    ProcessOptions options;
    options.timeout = timeout;
    options.keptOutputBytes = deviceReportMaxBytes;
    return runProcess(pythonPath, deviceReportArguments(scriptPath), options);
}

namespace {
    constexpr std::string_view progressLabel = "Programming animation:";
    // A mismatch inside the label can then only restart it at its first character.
    static_assert(progressLabel.find(progressLabel[0], 1) == std::string_view::npos);

    bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}

void ProgressReader::restartAt(char c)
{
    state_ = State::label;
    // The mismatching character may itself begin a new label. In "Programming
    // animation:Programming animation: 5%" the second 'P' breaks the first match and restarts at
    // one matched character, so the 5 is still read.
    labelMatched_ = c == progressLabel[0] ? 1 : 0;
}

std::optional<double> ProgressReader::feed(std::string_view text)
{
    // Reports cannot overlap (the label holds no white space, digit or "%" run that could
    // begin another), so reading left to right finds the same reports as a regular
    // expression search would.
    std::optional<double> last;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // With nothing matched, the search jumps straight to the label's first character; a piece
        // without one is skipped whole.
        if (state_ == State::label && labelMatched_ == 0) {
            // Outside a report only the label's first character matters.
            const auto next = text.find(progressLabel[0], index);
            if (next == std::string_view::npos)
                break;
            index = next;
        }
        const char c = text[index];
        switch (state_) {
        case State::label:
            if (c == progressLabel[labelMatched_]) {
                if (++labelMatched_ == progressLabel.size())
                    state_ = State::afterLabel;
            } else {
                restartAt(c);
            }
            break;
        case State::afterLabel:
        case State::spaces:
            // At least one white space must follow the label: "Programming animation:5%" restarts
            // at the '5' instead of reading it.
            if (isSpace(c)) {
                state_ = State::spaces;
            } else if (state_ == State::spaces && isDigit(c)) {
                state_ = State::digits;
                value_ = static_cast<std::uint32_t>(c - '0');
            } else {
                restartAt(c);
            }
            break;
        case State::digits:
            if (isDigit(c)) {
                // Capping at 101 keeps long digit runs from overflowing. "250" goes 2, 25, then
                // 101, and the following "%" is ignored because 101 is above 100.
                value_ = std::min<std::uint32_t>(value_ * 10 + static_cast<std::uint32_t>(c - '0'), 101);
            } else {
                // Only a '%' right after the digits completes a report; "50 %" restarts at the
                // space.
                if (c == '%' && value_ <= 100) {
                    last = value_;
                    // highest_ never falls: 50 then 40 leaves it at 50.
                    highest_ = std::max(highest_.value_or(0), *last);
                }
                restartAt(c);
            }
            break;
        }
    }
    // Only reports completed in this piece count, so a report finished in an earlier piece is not
    // returned again.
    return last;
}

std::optional<double> lastProgressPercent(std::string_view text)
{
    return ProgressReader().feed(text);
}

} // namespace zt3
