/*
 * Pairs the first executable python candidate with vexa.py in the resource folder; when none is
 * found it throws pythonNotFound before resourceDirectory is called.
 */
#include "DeviceToolLookup.h"

#include "core/AppError.h"
#include "devicelink/Discovery.h"

namespace zt3 {

DeviceToolCommand locateDeviceTool(const std::vector<std::string>& pythonCandidates,
    const std::function<std::filesystem::path()>& resourceDirectory)
{
    const auto interpreter = firstExecutable(pythonCandidates);
    if (!interpreter)
        throw AppError(ErrorKind::pythonNotFound);
    return { *interpreter, (resourceDirectory() / "vexa.py").string() };
}

} // namespace zt3
