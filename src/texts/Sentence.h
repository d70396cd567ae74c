#pragma once

#include <QString>

#include <string>
#include <vector>

namespace zt3 {

// The context every sentence is marked with; QT_TRANSLATE_NOOP needs it written out as
// "ZT3Tool" at each sentence.
inline constexpr const char* textsContext = "ZT3Tool";

// The translation of `source`, a QT_TRANSLATE_NOOP("ZT3Tool", …) literal; `source` itself
// when no translator knows it. Safe on any thread.
QString translated(const char* source);

// `pattern` in UTF-8 with %1 … %9 replaced by values[0] … values[8] in one pass: a value
// that holds "%1" itself stays as it is, and its bytes are copied unchanged. A placeholder
// without a value is left as written.
std::string filled(const QString& pattern, const std::vector<std::string>& values);

} // namespace zt3
