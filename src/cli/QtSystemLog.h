#pragma once

#include <QtGlobal>

class QString;

namespace zt3 {

// A Qt message handler that writes "[ZT-3] " and the text to the system log only, for
// the times when standard error is no place for Qt's own warnings.
void logQtMessageToSystemLog(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace zt3
