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
    // Taken as a drop on the window is; but where a drop would be refused while a
    // conversion runs or an alert waits for an answer, the file waits and is opened after
    // them, so that the user who asked for it sees it come. The confirmation and the
    // write refuse it, as they refuse a drop.
    holder.onOpenFile = [&workbench](const std::filesystem::path& handed) {
        const QString name = displayName(handed);
        if (workbench.acceptsNewMaterial()) {
            logLine(laterLaunchHandedLogLine(name));
            return workbench.openPicture(handed);
        }
        if (workbench.keepPictureForLater(handed)) {
            logLine(laterLaunchWaitsLogLine(name));
            return true;
        }
        logLine(laterLaunchRefusedLogLine(name));
        // Refused, with the note on the phase line that a refused drop gets.
        return workbench.openPicture(handed);
    };
}

} // namespace zt3
