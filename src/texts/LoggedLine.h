#pragma once

#include <QString>

#include <string>

namespace zt3 {

// `text` made into exactly one line of the log, whatever names from outside (file names,
// what the gadget reports) it holds: each line break becomes a visible "⏎" ("\r\n" is
// one), so that no name can start a line of its own that reads as the program's; any
// other control character and each bidirectional control becomes "\uXXXX" with its code,
// so that none can move the terminal's cursor or reorder what a reader sees.
QString loggedLine(const QString& text);

// loggedLine for bytes from outside (a path as the system gives it): UTF-8 text as
// loggedLine makes it; bytes that are not UTF-8 keep their printable ASCII characters and
// show each other byte as "\xNN", so that none reaches a terminal as a control.
std::string loggedLineBytes(const std::string& bytes);

} // namespace zt3
