#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zt3 {

// A regular file (after following links) that this user may execute.
bool isExecutableFile(const std::string& path);

// The first candidate that passes isExecutableFile, looked up afresh on every call.
std::optional<std::string> firstExecutable(const std::vector<std::string>& candidates);

// `candidates`, then `program` in every folder of `searchPath` (a PATH-style list), in
// order. Empty and relative entries are skipped: they name the current folder, from
// which no program is ever started.
std::vector<std::string> candidatesThenSearchPath(
    std::vector<std::string> candidates, const std::string& program, const std::string& searchPath);

} // namespace zt3
