/*
 * Decides whether a finished device write succeeded and, when it did not, which single failure
 * explains it. judgeWrite() passes only when the tool exited by itself with status 0 and reported
 * 100 %; any other end goes through failureKind(), whose order of checks picks one kind. The
 * resulting WriteFailure carries the highest percentage, the status and the tool's output, plus
 * the stall limit or deadline for the two kinds the runner stopped. WriteFailure::gadget() later
 * turns that kind and percentage into what the gadget is left holding.
 */
#include "WriteOutcome.h"

#include "core/BlankText.h"

#include <cstring>

namespace zt3 {

namespace {

    // Checks run from the runner's own stops, to a signal, to a non-zero status, to status 0. For
    // example, status 1 with output and a highest percentage of 40 gives stoppedAnswering; the
    // same with no percentage gives refused.
    WriteFailureKind failureKind(const WriteEnd& end)
    {
        const auto& result = end.result;
        if (result.end == ProcessEnd::stalled)
            return WriteFailureKind::stalled;
        if (result.end == ProcessEnd::timedOut)
            return WriteFailureKind::deadlinePassed;
        if (result.signaled)
            return WriteFailureKind::crashed;
        if (result.status != 0) {
            if (isBlank(result.output))
                return WriteFailureKind::exitedWithoutReport;
            // Every page was acknowledged; what failed is the comparison with the flash.
            if (end.check == WriteCheck::readBack && end.highestPercent == 100)
                return WriteFailureKind::readBackFailed;
            // The optional is tested for presence, not value, so a reported 0 % still counts as
            // progress and gives stoppedAnswering.
            return end.highestPercent ? WriteFailureKind::stoppedAnswering : WriteFailureKind::refused;
        }
        // Reached only with status 0 after judgeWrite() has already ruled out success, so a
        // percentage here is below 100: for example, 80 gives shortOfFull.
        return end.highestPercent ? WriteFailureKind::shortOfFull : WriteFailureKind::noProgress;
    }

} // namespace

std::string signalName(int signal)
{
    // sigabbrev_np() is a GNU C library call that returns the name without its "SIG" prefix, and
    // null for a number it does not know.
    if (const char* abbreviation = ::sigabbrev_np(signal))
        return std::string("SIG") + abbreviation;
    return std::to_string(signal);
}

GadgetState WriteFailure::gadget() const
{
    // For these kinds the tool either claimed completion or the check afterwards failed, so the
    // percentage says nothing about the flash.
    switch (kind) {
    case WriteFailureKind::noProgress:
    case WriteFailureKind::shortOfFull:
    case WriteFailureKind::interrupted:
    case WriteFailureKind::reportUnreadable:
    case WriteFailureKind::animationMismatch:
    case WriteFailureKind::noStoredAnimation:
    case WriteFailureKind::readBackFailed:
        return GadgetState::unknown;
    default:
        break;
    }
    // The tool reports its first percentage before it writes the first page.
    if (!percent)
        return GadgetState::untouched;
    // For example, stalled at 42 gives incomplete, refused with no percentage gives untouched, and
    // a crash after 100 gives unknown.
    return *percent >= 100 ? GadgetState::unknown : GadgetState::incomplete;
}

WriteOutcome judgeWrite(const WriteEnd& end)
{
    const auto& result = end.result;
    if (result.end == ProcessEnd::exited && !result.signaled && result.status == 0 && end.highestPercent == 100)
        return {};
    // Fields in order: kind, percent, status, limit, mismatch, details. The limit stays zero and
    // the mismatch empty unless set just below.
    WriteFailure failure { failureKind(end), end.highestPercent, result.status, {}, {}, result.output };
    if (failure.kind == WriteFailureKind::stalled)
        failure.limit = end.stallLimit;
    else if (failure.kind == WriteFailureKind::deadlinePassed)
        failure.limit = end.deadline;
    return { std::move(failure) };
}

} // namespace zt3
