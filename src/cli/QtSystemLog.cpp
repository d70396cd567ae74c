/*
 * Writes text to the system log, directly or as a Qt message handler that ignores type and
 * context.
 */
#include "QtSystemLog.h"

#include "texts/LoggedLine.h"

#include <QString>

#include <syslog.h>

#include <mutex>

namespace zt3 {

void writeToSystemLog(const QString& text)
{
    // call_once opens the log a single time, even across threads.
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("ZT3Tool", LOG_PID, LOG_USER); });
    ::syslog(LOG_NOTICE, "[ZT-3] %s", loggedLine(text).toUtf8().constData());
}

void logQtMessageToSystemLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    writeToSystemLog(text);
}

} // namespace zt3
