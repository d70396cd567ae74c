#include "LaterLaunches.h"

#include "Log.h"
#include "SingleWorkbench.h"
#include "Workbench.h"
#include "texts/Texts.h"

namespace zt3 {

namespace {
    QString displayName(const std::filesystem::path& file)
    {
        return QString::fromStdString(file.string());
    }
}

int handOverToHolder(const SingleWorkbench& workbench, const std::optional<std::filesystem::path>& file)
{
    try {
        switch (workbench.askHolderToComeForward(file)) {
        case SingleWorkbench::HolderAnswer::cameForward:
            logLine(holderCameForwardLogLine());
            return 0;
        case SingleWorkbench::HolderAnswer::opening:
            logLine(holderOpeningLogLine(displayName(*file)));
            return 0;
        case SingleWorkbench::HolderAnswer::busy:
            logLine(holderBusyLogLine(displayName(*file)));
            return 1;
        case SingleWorkbench::HolderAnswer::none:
            break;
        }
        logLine(holderSilentLogLine());
    } catch (const std::exception& error) {
        logLine(holderUnreachableLogLine(describe(error)));
    }
    return 1;
}

void answerLaterLaunches(SingleWorkbench& holder, Workbench& workbench)
{
    holder.onComeForward = [&workbench] {
        logLine(laterLaunchAskedForwardLogLine());
        workbench.bringToFront();
    };
    // Exactly as a drop on the window: refused while busy (the confirmation included) and
    // while an alert waits for an answer.
    holder.onOpenFile = [&workbench](const std::filesystem::path& handed) {
        const QString name = displayName(handed);
        logLine(workbench.acceptsNewMaterial() ? laterLaunchHandedLogLine(name) : laterLaunchRefusedLogLine(name));
        return workbench.openPicture(handed);
    };
}

} // namespace zt3
