/*
 * Tells whether text holds only spaces, tabs and line breaks.
 */
#include "BlankText.h"

namespace zt3 {

bool isBlank(std::string_view text)
{
    // An empty view finds nothing, so it counts as blank.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace zt3
