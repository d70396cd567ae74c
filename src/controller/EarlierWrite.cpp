#include "EarlierWrite.h"

#include "Log.h"
#include "WorkbenchCore.h"
#include "devicelink/Discovery.h"
#include "devicelink/WriteOutcome.h"
#include "devicelink/WriteRecord.h"
#include "texts/Texts.h"
#include "ui/MainWindow.h"

namespace zt3 {

EarlierWrite::EarlierWrite(WorkbenchCore& core, QObject* parent)
    : QObject(parent)
    , core_(core)
{
}

void EarlierWrite::lookForIt()
{
    const auto workspace = workspaceDirectory();
    const auto found = findRecordedWrite(workspace);
    if (!found) {
        runs_ = false;
        core_.updateControlStates();
        return;
    }
    if (found->running) {
        if (runs_)
            return;
        runs_ = true;
        core_.updateControlStates();
        if (auto* window = core_.window())
            window->showPhase(earlierWriteRunningPhase());
        logLine(earlierWriteRunningLog(*found));
        return;
    }
    // Forgotten before it is told: the ticks go on while its alert waits for an answer, and
    // must not find the record again.
    forgetRecordedWrite(workspace);
    runs_ = false;
    core_.updateControlStates();
    report(*found);
}

void EarlierWrite::report(const RecordedWrite& write)
{
    const auto outcome = recordedOutcome(write);
    if (outcome.failure) {
        emit failed(*outcome.failure);
        return;
    }
    if (auto* window = core_.window())
        window->showPhase(earlierWriteFinishedPhase());
    logLine(earlierWriteFinishedPhase());
    core_.showAutoClosingSuccess(earlierWriteFinishedPhase(), earlierWriteFinishedMessage());
}

} // namespace zt3
