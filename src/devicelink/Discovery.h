#pragma once

#include "core/ExecutableSearch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {

const std::vector<std::string>& pythonCandidates();

// The first of pythonCandidates() that passes isExecutableFile, looked up afresh.
std::optional<std::string> pythonPath();

// Where an installed device tool is looked for, in order: share/zt3tool beside the
// executable's folder, then zt3tool in each XDG data folder (absolute ones only).
std::vector<std::filesystem::path> deviceToolFolders();

// The first of deviceToolFolders() that holds vexa.py. Never the current folder: throws the
// AppError deviceToolNotFound, with every folder looked in as its texts, when none holds it.
std::filesystem::path resourceDirectory();

// The first of `folders` that holds vexa.py; the AppError above when none does.
std::filesystem::path deviceToolFolder(const std::vector<std::filesystem::path>& folders);

// The per-user data folder + "ZT3Tool", by the XDG base-directory rules: XDG_DATA_HOME
// when it is absolute (a relative one is ignored), else homeFolder()/.local/share; the
// temporary folder + "ZT3Tool" only when there is no home folder at all.
std::filesystem::path workspaceDirectory();

// HOME when it is an absolute path, else the user's home folder in the user database.
std::optional<std::filesystem::path> homeFolder();

// The simulated gadget's folder, where its port appears, found as the device tool finds it:
// ZT3_SIM_DIR when set (made absolute), else /tmp/zt3-sim-<uid>.
std::filesystem::path simulatedGadgetFolder();

// resourceDirectory() / "vexa.py"; throws as resourceDirectory() does.
std::filesystem::path deviceToolScriptPath();

} // namespace zt3
