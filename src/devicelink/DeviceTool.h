#pragma once

#include "WriteCheck.h"
#include "core/ProcessRunner.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

std::vector<std::string> deviceReportArguments(const std::string& scriptPath);

// "--no-verify" only for a fast write: without it the tool reads the flash back.
std::vector<std::string> animationWriteArguments(const std::string& scriptPath, const std::string& port,
    const std::string& imagePath, const std::string& backupPath, std::optional<std::int64_t> frameIntervalMs,
    WriteCheck check = WriteCheck::fast);

// How long the device tool may take: a report as a whole, a write between two new highest
// percentages. A stopped run ends as ProcessEnd::timedOut or ProcessEnd::stalled.
struct DeviceToolTimeouts {
    std::chrono::milliseconds report { 15'000 };
    std::chrono::milliseconds writeStall { 60'000 };
};

// A real report is well under a kilobyte. Up to this size a report with absurdly long texts
// still decodes, so that it can be shown cut; the runner keeps no more than this.
constexpr std::size_t deviceReportMaxBytes = 4 << 20;

ProcessResult runDeviceReport(const std::string& pythonPath, const std::string& scriptPath,
    std::chrono::milliseconds timeout = DeviceToolTimeouts {}.report);

// Reads "Programming animation:\s+(\d+)%" reports from text that arrives in pieces, each
// byte once. A report whose number is not 0 to 100 is ignored.
class ProgressReader {
public:
    // The last valid percentage completed in `text`, reading it as the continuation of
    // every piece fed before.
    std::optional<double> feed(std::string_view text);
    // The highest valid percentage of every piece fed so far.
    std::optional<double> highest() const { return highest_; }

private:
    void restartAt(char c);

    enum class State { label, afterLabel, spaces, digits };
    State state_ = State::label;
    std::size_t labelMatched_ = 0;
    std::uint32_t value_ = 0; // stops growing above 100, which is ignored anyway
    std::optional<double> highest_;
};

// The percentage of the last valid report in `text`, or nothing.
std::optional<double> lastProgressPercent(std::string_view text);

} // namespace zt3
