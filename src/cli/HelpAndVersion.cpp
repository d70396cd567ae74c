#include "HelpAndVersion.h"

#include "core/Version.h"

#include <string_view>

namespace zt3 {

namespace {
    // The command forms as the manual page gives them.
    constexpr std::string_view usage = R"(Usage: zt3tool [FILE]
       zt3tool --transform INPUT OUTPUT ORIENTATION [st7735-096]
       zt3tool --prepare SOURCE RAW PREVIEW [st7735-096] [OPTION...]
       zt3tool --help | --version

Without a command form, zt3tool opens its window (it needs a graphical display) and
converts FILE once the window is up.

  --transform  turn or mirror the raw 921,600-byte animation image INPUT into OUTPUT;
               ORIENTATION is 0 (none), 1 (turned by 180 degrees), 2 (mirrored
               left-right) or 3 (mirrored top-bottom)
  --prepare    convert the GIF or picture SOURCE into the raw animation image RAW
               and the preview GIF PREVIEW; its OPTIONs frame the picture:
               --scale nearest|smooth, --dither, --fit cover|contain,
               --background RRGGBB, --zoom Z (1 to 8), --focus FX,FY (0 to 1)
  --help       print this text
  --version    print the version

Each command form prints one result line and exits 0, or writes "error: " and the
reason to standard error and exits 1. See zt3tool(1).
)";
}

std::optional<int> runHelpOrVersion(const std::vector<std::string>& arguments, std::ostream& out)
{
    if (arguments.size() < 2)
        return std::nullopt;
    if (arguments[1] == "--help")
        out << usage;
    else if (arguments[1] == "--version")
        out << "ZT3Tool " << programVersion << '\n';
    else
        return std::nullopt;
    out.flush();
    return out.good() ? 0 : 1;
}

} // namespace zt3
