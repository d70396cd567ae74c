#include "FFmpegOutcome.h"

#include "ConversionCancelled.h"
#include "ConversionDeadline.h"

#include <QString>

namespace zt3 {

void requireFFmpegSuccess(const ProcessResult& result, std::chrono::milliseconds deadline)
{
    switch (result.end) {
    case ProcessEnd::stopped:
        throw ConversionCancelled();
    case ProcessEnd::timedOut:
    case ProcessEnd::stalled:
        throw AppError(ErrorKind::conversionTimedOut, { .numbers = { timeoutSeconds(deadline) } });
    case ProcessEnd::exited:
        break;
    }
    if (result.status == 0)
        return;
    throw AppError(ErrorKind::undecodableFile,
        { .details = QString::fromStdString(result.output).trimmed().toStdString() });
}

} // namespace zt3
