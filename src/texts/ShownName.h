#pragma once

#include <QString>

namespace zt3 {

// A name that came from outside (a file name) made safe to set into a line of the
// window's text: its bidirectional controls (embeddings, overrides, isolates and marks)
// are dropped, so they cannot reorder it or the text around it; each line break becomes
// a visible "⏎", so the name keeps to its line; any other control character becomes
// U+FFFD. The result is wrapped in a first-strong isolate, so that a right-to-left name
// never reorders the numbers written after it.
QString shownName(const QString& name);

} // namespace zt3
