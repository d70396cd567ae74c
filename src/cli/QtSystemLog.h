#pragma once

#include <QtGlobal>

class QString;

namespace zt3 {

// Writes "[ZT-3] " and `text` to the system log, for what the command line notes while
// standard error stays its answer to the caller.
void writeToSystemLog(const QString& text);

// A Qt message handler that writes "[ZT-3] " and the text to the system log only, for
// the times when standard error is no place for Qt's own warnings.
void logQtMessageToSystemLog(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace zt3
