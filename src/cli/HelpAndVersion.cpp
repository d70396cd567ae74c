/*
 * Handles help and version requests, looking only at the first argument after the program name.
 */
#include "HelpAndVersion.h"

#include "core/Version.h"
#include "texts/Texts.h"

namespace zt3 {

std::optional<int> runHelpOrVersion(const std::vector<std::string>& arguments, std::ostream& out)
{
    if (arguments.size() < 2)
        return std::nullopt;
    if (arguments[1] == "--help" || arguments[1] == "-h")
        out << commandHelpText();
    else if (arguments[1] == "--version")
        out << "ZT3Tool " << programVersion << '\n';
    else
        return std::nullopt;
    // Flushing before good() lets a failed write, such as to a closed pipe, yield status 1.
    out.flush();
    return out.good() ? 0 : 1;
}

} // namespace zt3
