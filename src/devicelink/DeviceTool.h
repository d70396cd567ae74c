#pragma once

#include "ProcessRunner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt3 {

std::vector<std::string> deviceReportArguments(const std::string& scriptPath);

std::vector<std::string> animationWriteArguments(const std::string& scriptPath, const std::string& port,
    const std::string& imagePath, const std::string& backupPath, std::optional<std::int64_t> frameIntervalMs);

ProcessResult runDeviceReport(const std::string& pythonPath, const std::string& scriptPath);

ProcessResult runAnimationWrite(const std::string& pythonPath, const std::string& scriptPath,
    const std::string& port, const std::string& imagePath, const std::string& backupPath,
    std::optional<std::int64_t> frameIntervalMs, const OutputCallback& onOutput);

// The percentage of the last "Programming animation:\s+(\d+)%" in `text`, or nothing.
// Looks from the end, so calling it on a growing text costs time in proportion to the
// new tail, not to the whole text.
std::optional<double> lastProgressPercent(std::string_view text);

} // namespace zt3
