#pragma once

#include <filesystem>
#include <optional>

namespace zt3 {

// The file a window launch is asked to convert, `zt3tool FILE` as a file manager's "Open
// with" starts it: the one argument left after the toolkit took its own, as an absolute
// path with the bytes as given. An argument that starts with "-" is an option, not a file.
std::optional<std::filesystem::path> fileToOpen(int argc, const char* const* argv);

} // namespace zt3
