#include "FileToOpen.h"

#include <string_view>
#include <system_error>

namespace zt3 {

std::optional<std::filesystem::path> fileToOpen(int argc, const char* const* argv)
{
    if (argc != 2 || std::string_view(argv[1]).empty() || argv[1][0] == '-')
        return std::nullopt;
    // A relative name is taken against the folder the program was started in.
    std::error_code error;
    auto file = std::filesystem::absolute(argv[1], error);
    return error ? std::filesystem::path(argv[1]) : file;
}

} // namespace zt3
