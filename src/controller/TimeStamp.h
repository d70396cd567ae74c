#pragma once

#include <chrono>
#include <string>

namespace zt3 {

// The stamp in generated file names: UTC, ISO 8601 with every ":" left out,
// YYYY-MM-DDTHHMMSSZ (2024-05-01T081530Z), so that names sort by time and are valid
// on every file system.
std::string timeStamp(std::chrono::system_clock::time_point moment = std::chrono::system_clock::now());

} // namespace zt3
