#pragma once

#include <QString>

namespace zt3 {

// `text` made into exactly one line of the log, whatever names from outside (file names,
// what the gadget reports) it holds: each line break becomes a visible "⏎" ("\r\n" is
// one), so that no name can start a line of its own that reads as the program's; any
// other control character and each bidirectional control becomes "\uXXXX" with its code,
// so that none can move the terminal's cursor or reorder what a reader sees.
QString loggedLine(const QString& text);

} // namespace zt3
