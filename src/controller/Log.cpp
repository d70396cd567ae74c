#include "Log.h"

#include "texts/LoggedLine.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace zt3 {

void logLine(const QString& text)
{
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("ZT3Tool", LOG_PID, LOG_USER); });
    const auto line = (QStringLiteral("[ZT-3] ") + loggedLine(text)).toStdString();
    ::syslog(LOG_NOTICE, "%s", line.c_str());
    // One write, so that lines from different threads never interleave.
    const auto withNewline = line + '\n';
    std::fwrite(withNewline.data(), 1, withNewline.size(), stderr);
}

} // namespace zt3
