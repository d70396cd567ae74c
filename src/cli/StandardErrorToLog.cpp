#include "StandardErrorToLog.h"

#include "core/FileIO.h"
#include "texts/LoggedLine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace zt3 {

namespace {
    // Only the end is kept for the log: a library that writes without end is cut short.
    constexpr std::size_t loggedBytes = 16 * 1024;
}

StandardErrorToLog::StandardErrorToLog()
{
    std::fflush(stderr);
    capture_ = ::memfd_create("zt3-standard-error", MFD_CLOEXEC);
    saved_ = capture_ < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || ::dup2(capture_, STDERR_FILENO) < 0) {
        if (saved_ >= 0)
            ::close(saved_);
        if (capture_ >= 0)
            ::close(capture_);
        saved_ = capture_ = -1;
    }
}

StandardErrorToLog::~StandardErrorToLog()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    struct stat status {};
    if (::fstat(capture_, &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::uint64_t>(status.st_size);
        const auto from = size > loggedBytes ? size - loggedBytes : 0;
        try {
            std::istringstream lines(readFileAt(capture_, from, loggedBytes, ""));
            ::openlog("ZT3Tool", LOG_PID, LOG_USER);
            for (std::string line; std::getline(lines, line);)
                ::syslog(LOG_NOTICE, "[ZT-3] %s", loggedLine(QString::fromStdString(line)).toUtf8().constData());
        } catch (...) {
            // Nothing more to be done with a log that cannot be read.
        }
    }
    ::close(capture_);
}

} // namespace zt3
