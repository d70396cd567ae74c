#include "WindowApplication.h"

#include "Workbench.h"
#include "Alert.h"
#include "FileToOpen.h"
#include "LaterLaunches.h"
#include "Log.h"
#include "GeneratedFiles.h"
#include "SingleWorkbench.h"
#include "TerminationSignals.h"
#include "WorkspaceFolders.h"
#include "texts/Texts.h"
#include "devicelink/Discovery.h"
#include "ui/WidgetApplication.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <optional>

namespace zt3 {

namespace {
    // A workspace that cannot be written: said once, naming the folder, when the window is up.
    void sayWorkspaceIsUnwritable(const std::filesystem::path& workspace)
    {
        const auto folder = QString::fromStdString(workspace.string());
        logLine(workspaceUnwritableLogLine(folder));
        presentAlertModally(nullptr, { AlertStyle::critical, workspaceUnwritableTitle(), workspaceUnwritableText(folder) });
    }
}

int runWindowApplication(int argc, char** argv)
{
    const auto application = startWidgetApplication(argc, argv);

    const auto file = fileToOpen(argc, argv);
    const auto workspace = workspaceDirectory();
    SingleWorkbench holder(workspace);
    try {
        if (!holder.claim())
            return handOverToHolder(holder, file);
        // Only the workspace's holder may judge what in it is left over.
        removeLeftoversOfKilledRuns(generatedFolder(workspace));
    } catch (const std::exception& error) {
        // Without the lock the workbench still works; it only cannot keep others out.
        logLine(workspaceUnlockedLogLine(describe(error)));
    }

    Workbench workbench;
    answerLaterLaunches(holder, workbench);
    const TerminationSignals hangUpAndTerminate(
        [&workbench](int signal) { workbench.terminationSignalReceived(signal); });
    // Launching finishes once the event loop runs, as with any desktop application; a file
    // named on the command line is converted once the window is up.
    QTimer::singleShot(0, &workbench, [&workbench, &holder, workspace, file] {
        workbench.applicationDidFinishLaunching();
        if (!holder.workspaceWritable())
            sayWorkspaceIsUnwritable(workspace);
        if (file)
            workbench.openPicture(*file);
    });
    return QCoreApplication::exec();
}

} // namespace zt3
