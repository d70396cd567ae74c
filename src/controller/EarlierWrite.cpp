/*
 * Watches the workspace's record of a write left running earlier. While it runs, the burn stays
 * blocked and its phase and log line appear once. When it has ended, the record is forgotten and
 * its outcome is told as a failure or an auto-closing success.
 */
#include "Workbench.h"

#include "Log.h"
#include "texts/Texts.h"
#include "devicelink/WriteRecord.h"

namespace zt3 {

void Workbench::lookForEarlierWrite()
{
    const auto workspace = workspaceDirectory();
    const auto found = findRecordedWrite(workspace);
    if (!found) {
        earlierWriteRuns_ = false;
        updateControlStates();
        return;
    }
    if (found->running) {
        // Already told, so later ticks while it runs change nothing.
        if (earlierWriteRuns_)
            return;
        earlierWriteRuns_ = true;
        updateControlStates();
        if (window_)
            window_->showPhase(earlierWriteRunningPhase());
        logLine(earlierWriteRunningLog(*found));
        return;
    }
    // Forgotten before it is told: the alert's own event loop runs further ticks, which
    // must not find the record again.
    forgetRecordedWrite(workspace);
    earlierWriteRuns_ = false;
    updateControlStates();
    reportEarlierWrite(*found);
}

void Workbench::reportEarlierWrite(const RecordedWrite& write)
{
    const auto outcome = recordedOutcome(write);
    // A failed outcome is shown through the same path as a failed burn.
    if (outcome.failure)
        return showWriteFailure(*outcome.failure);
    if (window_)
        window_->showPhase(earlierWriteFinishedPhase());
    logLine(earlierWriteFinishedPhase());
    showAutoClosingSuccess(earlierWriteFinishedPhase(), earlierWriteFinishedMessage());
}

} // namespace zt3
