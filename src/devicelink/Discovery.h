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

// Where an installed device tool is looked for, in order: share/zt3tool beside the
// executable's folder, then zt3tool in each XDG data folder (absolute ones only).
std::vector<std::filesystem::path> deviceToolFolders();

// The first of deviceToolFolders() that holds vexa.py. Never the current folder: throws an
// AppError naming every folder looked in when none holds it.
std::filesystem::path resourceDirectory();

// The first of `folders` that holds vexa.py; the AppError above when none does.
std::filesystem::path deviceToolFolder(const std::vector<std::filesystem::path>& folders);

// The per-user data folder + "ZT3Tool", by the XDG base-directory rules: XDG_DATA_HOME
// when it is absolute (a relative one is ignored), else homeFolder()/.local/share; the
// temporary folder + "ZT3Tool" only when there is no home folder at all.
std::filesystem::path workspaceDirectory();

// HOME when it is an absolute path, else the user's home folder in the user database.
std::optional<std::filesystem::path> homeFolder();

// resourceDirectory() / "vexa.py"; throws as resourceDirectory() does.
std::filesystem::path deviceToolScriptPath();

} // namespace zt3
