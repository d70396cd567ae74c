#pragma once

#include <string_view>

namespace zt3 {

// Nothing but spaces, tabs and line breaks (or nothing at all): a tool that said nothing.
bool isBlank(std::string_view text);

} // namespace zt3
