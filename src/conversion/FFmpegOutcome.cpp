/*
 * Copies the conversion limits into the process runner's options and turns how an ffmpeg run ended
 * into a thrown error, looking at the way it ended before its exit status.
 */
#include "FFmpegOutcome.h"

#include "ConversionCancelled.h"

#include <QString>

namespace zt3 {

void limitRun(ProcessOptions& options, const ConversionLimits& limits)
{
    options.processorTimeLimit = limits.processorTime;
    options.idleTimeout = limits.idleTime;
    options.timeout = limits.wallTime;
}

void requireFFmpegSuccess(const ProcessResult& result, const ConversionLimits& limits)
{
    // A run that ended for any reason other than exiting is reported by that reason and its limit,
    // so its exit status is never read and it never becomes an undecodable file.
    switch (result.end) {
    case ProcessEnd::stopped:
        throw ConversionCancelled();
    case ProcessEnd::outOfProcessorTime:
        throw AppError(ErrorKind::conversionTooCostly, { .numbers = { timeoutSeconds(limits.processorTime) } });
    // ffmpeg's output shows no progress, so its processor time alone tells of it.
    case ProcessEnd::idle:
    case ProcessEnd::stalled:
        throw AppError(ErrorKind::conversionStalled, { .numbers = { timeoutSeconds(limits.idleTime) } });
    case ProcessEnd::timedOut:
        throw AppError(ErrorKind::conversionTimedOut, { .numbers = { timeoutSeconds(limits.wallTime) } });
    case ProcessEnd::exited:
        break;
    }
    if (result.status == 0)
        return;
    // ffmpeg's output, trimmed of surrounding whitespace, goes only into the details of the error.
    throw AppError(ErrorKind::undecodableFile,
        { .details = QString::fromStdString(result.output).trimmed().toStdString() });
}

} // namespace zt3
