#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {

// A regular file (after following links) that this user may execute.
bool isExecutableFile(const std::string& path);

// The first candidate that passes isExecutableFile, looked up afresh on every call.
std::optional<std::string> firstExecutable(const std::vector<std::string>& candidates);

const std::vector<std::string>& pythonCandidates();
const std::vector<std::string>& ffmpegCandidates();

// `candidates`, then `program` in every folder of `searchPath` (a PATH-style list), in
// order. Empty and relative entries are skipped: they name the current folder, from
// which no program is ever started.
std::vector<std::string> candidatesThenSearchPath(
    std::vector<std::string> candidates, const std::string& program, const std::string& searchPath);

// ffmpegCandidates(), then "ffmpeg" on the PATH as it is now (a snap, conda or ~/bin).
std::vector<std::string> ffmpegSearchList();

std::optional<std::string> pythonPath();
std::optional<std::string> ffmpegPath();

// <folder of the executable>/../share/zt3tool when it exists, else the current folder.
std::filesystem::path resourceDirectory();

// The per-user data folder + "ZT3Tool" (or the temporary folder + "ZT3Tool").
std::filesystem::path workspaceDirectory();

// resourceDirectory() / "vexa.py".
std::filesystem::path deviceToolScriptPath();

} // namespace zt3
