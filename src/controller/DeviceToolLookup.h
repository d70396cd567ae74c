#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zt3 {

// How the device tool is started: the interpreter and its script.
struct DeviceToolCommand {
    std::string interpreter;
    std::string script;
};

// The first usable python3 of `pythonCandidates` and the script in the resource folder,
// looked up afresh on every use. Throws an AppError when there is no interpreter, and
// whatever `resourceDirectory` throws when there is no installed tool.
DeviceToolCommand locateDeviceTool(const std::vector<std::string>& pythonCandidates,
    const std::function<std::filesystem::path()>& resourceDirectory);

} // namespace zt3
