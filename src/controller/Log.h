#pragma once

#include <QString>

namespace zt3 {

// "[ZT-3] " + text to the system log and to standard error, as exactly one line there
// (see loggedLine). Callable from any thread.
void logLine(const QString& text);

} // namespace zt3
